// The QDIM command: the JSON runner's arguments and errors, what it adds
// (associations, result handles, the last dimension) and its all-or-nothing
// run; the typed machine with its options, its arguments and its preview.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_qdim.hpp"
#include "dim_fixture.hpp"

namespace zendral_engine::dim_test {
namespace {

namespace qd = cmd::annotate::qdim;
using nlohmann::json;
using zendral_model::HVal;

// Two lines end to end along the x axis, (0, 0)-(4, 0)-(10, 0), and a circle
// of radius 1 about (20, 0).
struct QdimSheet : DimSheet {
    // Members are initialised in this order, so the lines and the circle are three objects in
    // every test, and the counts below start from 3. Both lines have an end at (4, 0), so that
    // point is collected twice.
    Handle left = line({0, 0}, {4, 0});
    Handle right = line({4, 0}, {10, 0});
    Handle ring = circle({20, 0}, 1);

    // Replaces any "handles" already in the arguments, so cases that need other handles do not go
    // through here.
    json lines_with(json args) const {
        args["handles"] = json::array({left.hex(), right.hex()});
        return args;
    }
    // The dimensions a run made, in order.
    std::vector<Handle> made(const EngineResult<JsonValue>& r) const {
        // On failure the error is recorded and an empty list returned, so the caller's size checks
        // fail instead of the parsing of a missing answer.
        std::vector<Handle> out;
        EXPECT_TRUE(r.ok()) << error_text(r);
        if (!r.ok()) return out;
        for (const json& h : r->get().at("handles"))
            out.push_back(*Handle::parse_hex(h.get<std::string>()));
        return out;
    }
    std::vector<Handle> qdim(const json& args) { return made(s.execute("qdim", args)); }
    // p13 and p14 of each dimension, in order.
    std::vector<std::pair<Vec2, Vec2>> spans(const std::vector<Handle>& dims) const {
        // Keeps `p13` and `p14` in their roles and the dimensions in their order, so a reversed
        // dimension or another sequence is a difference.
        std::vector<std::pair<Vec2, Vec2>> out;
        for (const Handle h : dims) out.emplace_back(dim(h).p13.xy(), dim(h).p14.xy());
        return out;
    }
};

using Spans = std::vector<std::pair<Vec2, Vec2>>;

TEST(QdimRun, AddsTheChainAndAnswersItsHandles) {
    QdimSheet sheet;
    // 676 is 0x2A4, which makes the handles of the two new dimensions predictable: 2A4 and 2A5,
    // written in upper-case hex as the answer gives them.
    sheet.setup().next_handle = 676;
    auto r = sheet.s.execute("qdim", sheet.lines_with({{"at", {5, 3}}}));
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), (json{{"handles", {"2A4", "2A5"}}}));
    const auto dims = sheet.made(r);
    EXPECT_EQ(sheet.spans(dims), (Spans{{{0, 0}, {4, 0}}, {{4, 0}, {10, 0}}}));
    // A chain is one line of dimensions, so both share the position as definition point. Its y = 3
    // is above the lines' y = 0, which makes them horizontal.
    for (const Handle h : dims) {
        EXPECT_EQ(sheet.dim(h).defpt, at3({5, 3}));
        EXPECT_EQ(sheet.dim(h).kind, (DimKind{DimKind::Linear{0.0}}));
        EXPECT_EQ(sheet.get(h)->common.layer, "0");
    }
    // The last of the series has to be remembered, not the first: `dimcontinue` is given no base
    // below and starts from this one, at its `p14` (10, 0).
    EXPECT_EQ(sheet.s.last_dim, Handle{0x2A5});
    // The next continued dimension starts where the last one ended.
    const auto more = sheet.made(sheet.s.execute("dimcontinue", {{"points", {{15, 0}}}}));
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(sheet.spans(more), (Spans{{{10, 0}, {15, 0}}}));
}

TEST(QdimRun, TakesTheSelectionWhenNoHandlesAreGiven) {
    QdimSheet sheet;
    // With just the right line selected, the single span 4-10 proves that the selection was read
    // and not the whole drawing.
    sheet.s.set_selection({sheet.right});
    EXPECT_EQ(sheet.spans(sheet.qdim({{"at", {5, 3}}})), (Spans{{{4, 0}, {10, 0}}}));
    // A single "handle".
    EXPECT_EQ(sheet.spans(sheet.qdim({{"handle", sheet.left.hex()}, {"at", {5, 3}}})),
              (Spans{{{0, 0}, {4, 0}}}));
}

TEST(QdimRun, ErrorsLeaveTheDrawingAlone) {
    QdimSheet sheet;
    json too_many = {{"at", {0, 5}}, {"handles", json::array()}};
    // The `<=` makes one entry more than allowed. The same handle is repeated, so the limit counts
    // entries as given, not different objects.
    for (std::size_t i = 0; i <= qd::kMaxObjects; ++i)
        too_many["handles"].push_back(sheet.left.hex());
    const std::string p = "invalid parameters for `qdim`: ";
    struct Case {
        json args;
        std::string error;
    };
    // The first case has neither handles nor a selection and so reaches the planner with no
    // points. Handles that name nothing end there too, while "handles" of the wrong type is
    // refused outright. An unknown mode is quoted exactly as it was typed, blanks included,
    // although parsing ignores them.
    const Case cases[] = {
        {{{"at", {0, 5}}}, p + "select objects with at least two distinct points"},
        {sheet.lines_with(json::object()), p + "`at` ([x, y]) is required"},
        {sheet.lines_with({{"at", {0, "x"}}}), p + "`at` ([x, y]) is required"},
        {{{"handles", "1A"}, {"at", {0, 5}}},
         "`handles` must be an array of object handles, got \"1A\""},
        {too_many, p + "at most 100000 objects per call"},
        {sheet.lines_with({{"at", {0, 5}}, {"mode", "x"}}),
         p + "unknown mode `x` (continuous, staggered, baseline, ordinate, radius, diameter)"},
        {sheet.lines_with({{"at", {0, 5}}, {"mode", " Bx "}}),
         p + "unknown mode ` Bx ` (continuous, staggered, baseline, ordinate, radius, diameter)"},
        {sheet.lines_with({{"at", {0, 5}}, {"mode", "radius"}}),
         p + "select circles or arcs for radius or diameter dimensions"},
        {{{"handles", {"FFFFF", "FFFFE"}}, {"at", {0, 5}}, {"mode", "ordinate"}},
         p + "select objects with points to dimension"},
    };
    // A marker rather than a real last dimension: any write to `last_dim` during a failing run
    // would replace it and be noticed.
    sheet.s.last_dim = sheet.left;
    const std::size_t before = sheet.count();
    for (const Case& c : cases) {
        // The command is entered by both doors, through the session and by calling `run` directly.
        // The text must be the same, and neither may leave an object behind.
        EXPECT_EQ(error_text(sheet.s.execute("qdim", c.args)), c.error);
        EXPECT_EQ(error_text(qd::run(sheet.s, c.args)), c.error);
        EXPECT_EQ(sheet.count(), before) << c.error;
        EXPECT_EQ(sheet.s.last_dim, sheet.left) << c.error;
    }
    Session none = Session::empty();
    EXPECT_EQ(error_text(qd::run(none, {{"at", {0, 5}}})), "no active document");
}

// Optional arguments of the wrong form count as absent; each case runs on
// the two lines with the position (5, 3) unless it says otherwise.
TEST(QdimRun, OptionalArguments) {
    struct Case {
        const char* what;
        json args;
        Spans spans;
        double rotation = 0.0;
    };
    // The two outcomes most cases choose between: `chain` if the shared point (4, 0) is still
    // there, `across` if it is gone.
    const Spans chain{{{0, 0}, {4, 0}}, {{4, 0}, {10, 0}}};
    const Spans across{{{0, 0}, {10, 0}}};
    const double up = std::numbers::pi / 2.0;
    // Removing must take every point within the tolerance; with one copy of (4, 0) left the chain
    // would not change. Tolerance 3 is inclusive: (4, 3) is exactly 3 from (4, 0), but 5 from (0,
    // 0). One malformed entry discards its whole list, good entries included. The datum (9, 1)
    // picks (10, 0), from which (4, 0) is 6 away and (0, 0) 10, so (4, 0) comes first.
    const Case cases[] = {
        {"mode as a letter with blanks", {{"mode", " B "}}, {{{0, 0}, {4, 0}}, {{0, 0}, {10, 0}}}},
        {"mode not a text", {{"mode", 5}}, chain},
        {"vertical fixed: ends level with each other merge",
         {{"vertical", true}, {"add", {{0, 5}}}},
         {{{0, 0}, {0, 5}}},
         up},
        {"vertical not a boolean", {{"vertical", "yes"}}, chain},
        {"datum picks the base",
         {{"mode", "baseline"}, {"datum", {9, 1}}},
         {{{10, 0}, {4, 0}}, {{10, 0}, {0, 0}}}},
        {"datum not a point",
         {{"mode", "baseline"}, {"datum", "far"}},
         {{{0, 0}, {4, 0}}, {{0, 0}, {10, 0}}}},
        {"add", {{"add", {{20, 0}}}}, {{{0, 0}, {4, 0}}, {{4, 0}, {10, 0}}, {{10, 0}, {20, 0}}}},
        {"add with one malformed entry adds nothing", {{"add", {{20, 0}, "bad"}}}, chain},
        {"remove takes both coincident ends", {{"remove", {{4, 1e-7}}}}, across},
        {"tolerance 0 keeps a near point", {{"remove", {{4, 1e-7}}}, {"tolerance", 0}}, chain},
        {"tolerance 0 removes an exact point", {{"remove", {{4, 0}}}, {"tolerance", 0}}, across},
        {"negative tolerance: the default", {{"remove", {{4, 1e-7}}}, {"tolerance", -1}}, across},
        {"tolerance as text: the default", {{"remove", {{4, 1e-7}}}, {"tolerance", "1"}}, across},
        {"a large tolerance", {{"remove", {{4, 3}}}, {"tolerance", 3}}, across},
        {"remove with a malformed entry removes nothing", {{"remove", {{4, 0}, {1}}}}, chain},
    };
    for (const Case& c : cases) {
        // A new sheet each time, so dimensions made for one case are not in the drawing of the
        // next.
        QdimSheet sheet;
        json args = c.args;
        // Set after copying the case, so every case shares the position and no row has to repeat
        // it.
        args["at"] = {5, 3};
        const auto dims = sheet.qdim(sheet.lines_with(args));
        EXPECT_EQ(sheet.spans(dims), c.spans) << c.what;
        // The spans alone would not tell horizontal from vertical, so the rotation is checked as
        // well.
        for (const Handle h : dims)
            EXPECT_EQ(sheet.dim(h).kind, (DimKind{DimKind::Linear{c.rotation}})) << c.what;
    }
}

TEST(QdimRun, AssociatesTheMeasuredPointsUnlessDimassocIsZero) {
    // The same five runs with associations on and off. Everything that depends on them being on
    // stands after the `continue` below.
    for (const bool on : {true, false}) {
        QdimSheet sheet;
        if (!on) sheet.set("DIMASSOC", HVal::Int{0});
        // (30, 5) lies on nothing.
        const auto linear = sheet.qdim(
            sheet.lines_with({{"at", {5, 3}}, {"mode", "baseline"}, {"add", {{30, 5}}}}));
        const auto ordinate = sheet.qdim(sheet.lines_with({{"at", {5, 3}}, {"mode", "ordinate"}}));
        // The arc's middle, (31, 0), is a snap point; a circle offers only its centre.
        const Handle bow = sheet.arc({30, 0}, 1, -std::numbers::pi / 4, std::numbers::pi / 4);
        // The position (35, 0) is straight to the right of the centre (30, 0), so `p15` falls on
        // (31, 0). The arc spans -45° to 45°, which puts its middle exactly there.
        const auto radius = sheet.qdim({{"handle", bow.hex()}, {"at", {35, 0}}, {"mode", "r"}});
        const auto diameter = sheet.qdim({{"handle", bow.hex()}, {"at", {35, 0}}, {"mode", "d"}});
        // The full circle has `p15` at (21, 0), which is no snap point of it, so the dimension is
        // made but stays untied.
        const auto free =
            sheet.qdim({{"handle", sheet.ring.hex()}, {"at", {25, 0}}, {"mode", "r"}});
        ASSERT_EQ(linear.size(), 3u);
        ASSERT_EQ(ordinate.size(), 3u);
        ASSERT_EQ(radius.size(), 1u);
        ASSERT_EQ(diameter.size(), 1u);
        ASSERT_EQ(free.size(), 1u);
        // Lists the names in stored order, so the comparisons below fix the order p13, p14 as well
        // as the set.
        const auto ties = [&](Handle h) {
            std::vector<std::string> names;
            for (const auto& a : sheet.dim(h).assoc) names.push_back(a.point);
            return names;
        };
        using Names = std::vector<std::string>;
        if (!on) {
            // One sample of every kind of layout used above; with DIMASSOC 0 none may carry a tie.
            for (const Handle h :
                 {linear[0], linear[2], ordinate[0], radius[0], diameter[0], free[0]})
                EXPECT_EQ(ties(h), Names{}) << h.hex();
            continue;
        }
        EXPECT_EQ(ties(linear[0]), (Names{"p13", "p14"}));
        // (0, 0) is an end of the left line alone, so the object it is tied to is unambiguous,
        // which (4, 0) would not be.
        EXPECT_EQ(sheet.dim(linear[0]).assoc[0].handle, sheet.left);
        EXPECT_EQ(ties(linear[2]), (Names{"p13"})); // its far point lies on nothing
        // An ordinate ties its feature point alone; neither the origin in `defpt` nor the leader's
        // end in `p14` gets an association.
        EXPECT_EQ(ties(ordinate[0]), (Names{"p13"}));
        ASSERT_EQ(ties(radius[0]), (Names{"p15"}));
        EXPECT_EQ(sheet.dim(radius[0]).assoc[0].handle, bow);
        EXPECT_EQ(sheet.dim(radius[0]).assoc[0].snap,
                  (zendral_model::AssocSnap{zendral_model::AssocSnap::Mid{}}));
        // The opposite point, `defpt` at (29, 0), is not on the arc, and no tie is expected for
        // it.
        EXPECT_EQ(ties(diameter[0]), (Names{"p15"}));
        EXPECT_EQ(ties(free[0]), Names{});
    }
}

TEST(QdimRun, AFailedAddTakesBackEveryDimension) {
    QdimSheet sheet;
    sheet.s.last_dim = sheet.left;
    // Room for one more handle only: the second dimension cannot be added.
    sheet.setup().next_handle = std::numeric_limits<std::uint64_t>::max() - 1;
    // No free handle is left below the counter either.
    sheet.setup().free_from = std::numeric_limits<std::uint64_t>::max();
    // Counted after the sheet is prepared, so the comparison covers just what the run leaves
    // behind.
    const std::size_t before = sheet.count();
    const json args = sheet.lines_with({{"at", {5, 3}}});
    // The second pass uses the same sheet, so it also depends on the first having put everything
    // back. Calling `run` directly shows that the rollback is there without the session's
    // `execute` around it.
    for (const bool direct : {true, false}) {
        auto r = direct ? qd::run(sheet.s, args) : sheet.s.execute("qdim", args);
        EXPECT_FALSE(r.ok()) << direct;
        EXPECT_EQ(sheet.count(), before) << direct;
        EXPECT_EQ(sheet.s.last_dim, sheet.left) << direct;
        // The first dimension had already used a handle, so taking it back must also wind the
        // counter back, not merely delete the object.
        EXPECT_EQ(sheet.drawing().next_handle, std::numeric_limits<std::uint64_t>::max() - 1);
    }
}

// --- The typed machine ---

TEST(QdimMachine, SelectPickThePositionAndAdd) {
    QdimSheet sheet;
    // With pick-first off, the selection made beforehand must not answer the first prompt; the
    // command has to ask for objects.
    sheet.s.settings.pickfirst = false;
    sheet.s.set_selection({sheet.left});
    sheet.type({"qdim"});
    EXPECT_EQ(sheet.h.prompt(), "QDIM Select geometry to dimension:");
    sheet.type({"r"});
    EXPECT_EQ(sheet.h.prompt(), "QDIM Remove objects:");
    // "a" returns from removing to adding, "all" takes the three objects, and "r" switches again
    // so that the next selection takes the circle out. Enter then ends the selection with the two
    // lines.
    sheet.type({"a", "all", "r"});
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.ring}}}).ok());
    sheet.type({""});
    EXPECT_EQ(sheet.h.prompt(),
              "QDIM Specify dimension line position or [Continuous/Staggered/Baseline/Ordinate/"
              "Radius/Diameter/datumPoint/Edit/seTtings] <Continuous>:");
    // Nothing is added while the position moves.
    const auto preview = sheet.s.preview({5, 3});
    ASSERT_EQ(preview.size(), 2u);
    EXPECT_EQ(preview[1].kind.get<Dimension>()->p13, at3({4, 0}));
    EXPECT_EQ(preview[1].kind.get<Dimension>()->defpt, at3({5, 3}));
    sheet.h.echoed();
    ASSERT_TRUE(sheet.h.click({5, 3}).ok());
    EXPECT_TRUE(sheet.said("2 dimension(s) created."));
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_TRUE(sheet.s.selection().empty());
    // Three objects and two new dimensions. The preview before the click has added none.
    EXPECT_EQ(sheet.count(), 5u);
    ASSERT_TRUE(sheet.s.last_dim);
    EXPECT_EQ(sheet.dim(*sheet.s.last_dim).p14, at3({10, 0}));
    // One undo step takes the whole series back.
    ASSERT_TRUE(sheet.s.undo().ok());
    EXPECT_EQ(sheet.count(), 3u);
}

TEST(QdimMachine, OptionsChangeWhatThePreviewAndTheRunBuild) {
    QdimSheet sheet;
    sheet.s.set_selection({sheet.left, sheet.right, sheet.ring});
    sheet.type({"qdim"}); // pick-first: straight to the position
    EXPECT_TRUE(sheet.h.prompt().ends_with("<Continuous>:"));
    // Collected x values are 0, 4, 10 and 20, the last from the circle's centre, hence three
    // spans.
    EXPECT_EQ(sheet.s.preview({5, 3}).size(), 3u); // the circle's centre is a point too
    // At this prompt "r" means Radius, whereas during object selection the same letter means
    // remove. Just the circle counts now, so one dimension remains.
    sheet.type({"r"});
    EXPECT_TRUE(sheet.h.prompt().ends_with("<Radius>:"));
    const auto radius = sheet.s.preview({25, 0});
    ASSERT_EQ(radius.size(), 1u);
    EXPECT_EQ(radius[0].kind.get<Dimension>()->p15, at3({21, 0}));
    // Settings: the answer changes nothing.
    sheet.type({"t"});
    EXPECT_EQ(sheet.h.prompt(),
              "QDIM Associative dimension priority or [Endpoint/Intersection] <Endpoint>:");
    // While a question other than the position is open there is nothing to show, even though the
    // mode and objects are known.
    EXPECT_TRUE(sheet.s.preview({25, 0}).empty());
    sheet.type({"Intersection"});
    EXPECT_TRUE(sheet.h.prompt().ends_with("<Radius>:"));
    EXPECT_EQ(sheet.s.preview({25, 0}).size(), 1u);
    // Edit: remove the shared end and the circle's centre, add a point.
    sheet.type({"c", "e"});
    EXPECT_EQ(sheet.h.prompt(), "QDIM Indicate dimension point to remove or [Add/eXit] <eXit>:");
    ASSERT_TRUE(sheet.h.click({4, 0}).ok());
    ASSERT_TRUE(sheet.h.click({20, 0}).ok());
    sheet.type({"a"});
    EXPECT_EQ(sheet.h.prompt(), "QDIM Indicate dimension point to add or [Remove/eXit] <eXit>:");
    ASSERT_TRUE(sheet.h.click({15, 0}).ok());
    sheet.type({""});
    const auto edited = sheet.s.preview({5, 3});
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_EQ(edited[0].kind.get<Dimension>()->p14, at3({10, 0}));
    EXPECT_EQ(edited[1].kind.get<Dimension>()->p14, at3({15, 0}));
    // Datum and baseline.
    sheet.type({"p"});
    EXPECT_EQ(sheet.h.prompt(), "QDIM Select new datum point:");
    // Near (10, 0), which becomes the base. The datum is picked before the baseline mode is chosen
    // and must survive that change. From 10, the point 15 is 5 away and 0 is 10 away, so the
    // dimension to (0, 0) is made last.
    ASSERT_TRUE(sheet.h.click({9, 1}).ok());
    sheet.type({"b"});
    ASSERT_TRUE(sheet.h.click({5, 3}).ok());
    EXPECT_TRUE(sheet.said("2 dimension(s) created."));
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& last = sheet.dim(*sheet.s.last_dim);
    EXPECT_EQ(last.p13, at3({10, 0}));
    EXPECT_EQ(last.p14, at3({0, 0}));
}

TEST(QdimMachine, EnterEndsAndFailuresAskAgain) {
    // Enter at the position prompt, and at the datum prompt, cancels.
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{""}, std::vector<std::string>{"p", ""}}) {
        QdimSheet sheet;
        sheet.s.set_selection({sheet.left});
        sheet.type({"qdim"});
        // "p" opens the datum prompt, so the second list shows that Enter there ends the whole
        // command rather than returning to the position.
        sheet.type(lines);
        EXPECT_TRUE(sheet.said("*Cancel*"));
        EXPECT_EQ(sheet.h.prompt(), "Command:");
        EXPECT_EQ(sheet.count(), 3u);
    }
    // Enter with nothing selected ends quietly.
    {
        QdimSheet sheet;
        sheet.type({"qdim", ""});
        EXPECT_EQ(sheet.h.prompt(), "Command:");
        EXPECT_EQ(sheet.count(), 3u);
    }
    // A run that fails is echoed and the position is asked for again, with
    // the choices kept.
    QdimSheet sheet;
    sheet.s.set_selection({sheet.left});
    sheet.type({"qdim", "d"});
    sheet.h.echoed();
    // The click itself succeeds: a run that fails is reported through the command line and not as
    // a failed input, which keeps the command alive.
    ASSERT_TRUE(sheet.h.click({5, 3}).ok());
    EXPECT_TRUE(sheet.said(
        "QDIM: select circles or arcs for radius or diameter dimensions"));
    // The mode in the default shows that the choice survived the failure, so the user can pick
    // another option without starting over.
    EXPECT_TRUE(sheet.h.prompt().ends_with("<Diameter>:"));
    EXPECT_EQ(sheet.count(), 3u);
    // So does a series that cannot be added whole.
    QdimSheet two;
    two.s.set_selection({two.left, two.right});
    two.type({"qdim"});
    // Set while the command is waiting for its position. The first dimension then gets the last
    // free handle and the second gets none, so the count below shows that the first was taken
    // back.
    two.setup().next_handle = std::numeric_limits<std::uint64_t>::max() - 1;
    // No free handle is left below the counter either.
    two.setup().free_from = std::numeric_limits<std::uint64_t>::max();
    two.h.echoed();
    ASSERT_TRUE(two.h.click({5, 3}).ok());
    EXPECT_FALSE(two.said("2 dimension(s) created."));
    EXPECT_EQ(two.count(), 3u);
    EXPECT_TRUE(two.h.prompt().ends_with("<Continuous>:"));
}

TEST(QdimMachine, ParamsCarryEveryChoice) {
    QdimSheet sheet;
    sheet.s.set_selection({sheet.left, sheet.right});
    // Driven without the command line, so that the machine's state and the arguments it builds can
    // be read between inputs.
    qd::QDimM m;
    ASSERT_TRUE(m.begin(sheet.s).ok());
    EXPECT_EQ(m.handles, (std::vector<Handle>{sheet.left, sheet.right}));
    // The arguments go to the same runner as the JSON command. "datum" is left out until one is
    // picked, while "add" and "remove" are present even when empty.
    EXPECT_EQ(m.params({5, 3}), (json{{"handles", {sheet.left.hex(), sheet.right.hex()}},
                                      {"at", {5.0, 3.0}},
                                      {"mode", "continuous"},
                                      {"add", json::array()},
                                      {"remove", json::array()},
                                      {"tolerance", 1e-6}}));
    // The assertion leaves just this lambda on failure; the test itself continues with the next
    // input.
    const auto feed = [&](Input in) { ASSERT_TRUE(m.input(sheet.s, std::move(in)).ok()); };
    feed(Input{Input::Keyword{"Staggered"}});
    feed(Input{Input::Keyword{"datumPoint"}});
    feed(Input{Input::Point{{1, 2}}});
    feed(Input{Input::Keyword{"Edit"}});
    // Each removal pick widens the tolerance to the pick box, never narrows it.
    const double pick = std::max(sheet.s.settings.pickbox, 1.0) * sheet.s.pixel_size();
    feed(Input{Input::Point{{4, 0}}});
    EXPECT_DOUBLE_EQ(m.tolerance, std::max(1e-6, pick));
    sheet.s.canvas_size.y *= 4; // zoomed in: a smaller pick box
    // The box is smaller by now, yet the tolerance must keep its wider value: it is shared by all
    // removals, and narrowing it could make the earlier pick miss its point. The infinite
    // coordinate appears as null in the arguments below.
    feed(Input{Input::Point{{std::numeric_limits<double>::infinity(), 0}}});
    EXPECT_DOUBLE_EQ(m.tolerance, std::max(1e-6, pick));
    feed(Input{Input::Keyword{"Add"}});
    feed(Input{Input::Point{{7, 7}}});
    feed(Input{Input::Keyword{"eXit"}});
    EXPECT_EQ(m.state, qd::QDimM::State::Position);
    // The choices add up in one set of arguments: the mode, the datum, both edit lists and the
    // widened tolerance, while the handles are still those taken at the start.
    EXPECT_EQ(m.params({5, 3}), (json{{"handles", {sheet.left.hex(), sheet.right.hex()}},
                                      {"at", {5.0, 3.0}},
                                      {"mode", "staggered"},
                                      {"add", {{7.0, 7.0}}},
                                      {"remove", {{4.0, 0.0}, {nullptr, 0.0}}},
                                      {"tolerance", std::max(1e-6, pick)},
                                      {"datum", {1.0, 2.0}}}));
}

TEST(QdimMachine, NoPreviewForMoreThanAThousandObjectsButTheRunStillWorks) {
    QdimSheet sheet;
    std::vector<Handle> points;
    // The `<=` gives 1001 objects, one past the limit for previews. They are one unit apart, so
    // none merge and the run makes 1000 dimensions.
    for (int i = 0; i <= 1000; ++i)
        points.push_back(
            sheet.add(EntityKind{zendral_model::Point{{static_cast<double>(i), 0, 0}}}));
    sheet.s.set_selection(points);
    sheet.type({"qdim"});
    EXPECT_TRUE(sheet.s.preview({5, 3}).empty());
    ASSERT_TRUE(sheet.h.click({5, 3}).ok());
    EXPECT_TRUE(sheet.said("1000 dimension(s) created."));
    // A thousand objects still preview.
    QdimSheet fewer;
    std::vector<Handle> thousand;
    for (int i = 0; i < 1000; ++i)
        thousand.push_back(
            fewer.add(EntityKind{zendral_model::Point{{static_cast<double>(i), 0, 0}}}));
    fewer.s.set_selection(thousand);
    fewer.type({"qdim"});
    // Exactly 1000 objects are still shown, as 999 spans. The preview is complete or absent, never
    // cut short.
    EXPECT_EQ(fewer.s.preview({5, 3}).size(), 999u);
}

} // namespace
} // namespace zendral_engine::dim_test
