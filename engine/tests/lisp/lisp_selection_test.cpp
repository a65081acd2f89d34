// Selection sets from Lisp: SSGET's modes and filter lists, the functions
// that read and change sets, and the exchange with the user's selection.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lisp/drawing/selection.hpp"
#include "lisp_selection_fixture.hpp"

namespace {

namespace lisp = zendral_engine::lisp;
namespace sel = zendral_engine::lisp::drawing;
using lisp::Value;
using lisp_test::SessionLisp;
using zendral_color::Color;
using zendral_model::Handle;

// A drawing with two lines, two circles and a point: L2 in the paper space
// of Layout1, the rest in model space.
//
//   L1  line (0,0)-(10,0)     layer 0
//   C1  circle (5,5) r 1      layer Walls
//   C2  circle (20,20) r 3    layer walls-ext, colour 1
//   P1  point (50,50)         layer Roof
//   L2  line (0,10)-(5,10)    layer 0, Layout1
struct SelSample : SessionLisp {
    // Entries stay here when an entity is removed from the drawing, so tests can go on naming
    // deleted entities.
    std::map<std::string, Handle> named;

    // The order of the add calls matters. Sets from (ssget "X") are expected as L1 C1 C2 P1 L2,
    // and (ssget "L") is expected to give L2 because it was added last and has the greatest
    // handle. A new entity in between changes the expected texts of many tests.
    SelSample() {
        using namespace zendral_model;
        named["L1"] = add(EntityKind{Line{{0, 0, 0}, {10, 0, 0}}});
        named["C1"] = add(EntityKind{Circle{{5, 5, 0}, 1.0}}, "Walls");
        // The lower-case layer name tests that patterns ignore case, and this is the one entity
        // with a colour of its own, so a filter on group 62 can single it out.
        named["C2"] = add(EntityKind{Circle{{20, 20, 0}, 3.0}}, "walls-ext", Color::Index{1});
        named["P1"] = add(EntityKind{Point{{50, 50, 0}}}, "Roof");
        named["L2"] = add(EntityKind{Line{{0, 10, 0}, {5, 10, 0}}}, "0", Color::ByLayer{},
                          Space::paper("Layout1"));
        // Each name becomes a Lisp variable that holds the entity name, so a program can say
        // (ssadd L1).
        for (const auto& [name, h] : named) bind(name, h);
    }

    // The handles of the names, in order: "C1 L1".
    std::vector<Handle> handles(const std::string& names) {
        std::vector<Handle> out;
        std::istringstream in(names);
        // at() throws for a name the fixture does not have, so a typing error in a test cannot
        // pass as an empty selection.
        for (std::string n; in >> n;) out.push_back(named.at(n));
        return out;
    }
    // The names of the handles, in order; "?" for an unknown one.
    std::string names(const std::vector<Handle>& hs) {
        // Looks the handles up in the fixture's map and not in the drawing, so a deleted entity
        // still gets its name.
        std::string out;
        for (Handle h : hs) {
            std::string name = "?";
            for (const auto& [n, nh] : named)
                if (nh == h) name = n;
            out += (out.empty() ? "" : " ") + name;
        }
        return out;
    }
    // The names in the set a program gives, or its printed value in brackets
    // when it gives something else.
    std::string picked(const std::string& program) {
        // The brackets keep the results apart: an empty set gives an empty text, while nil gives
        // "[nil]". Each call starts a new run but keeps the environment, so a variable set by one
        // program can be read by the next.
        const lisp::Outcome out = run(program);
        const auto* done = std::get_if<lisp::outcome::Done>(&out);
        if (done) {
            if (const lisp::Pickset* set = done->value.get<lisp::Pickset>())
                return names(sel::items(*set));
        }
        return "[" + lisp_test::outcome_text(out) + "]";
    }
    // The printed entity name of a fixture entity.
    std::string ename(const std::string& name) { return eval(name); }
};

// The brackets apply to tables that go through picked(). The table of set functions goes through
// eval() and expects the bare printed value.
struct SelCase {
    const char* program;
    const char* expected; // names in set order, or the printed result in brackets
};

// All rows share one fixture, so variables, set numbers and the user's selection carry over from
// row to row. Rows that need a fresh start need a fixture each.
void sel_expect_picks(SelSample& f, std::span<const SelCase> cases) {
    for (const SelCase& c : cases) EXPECT_EQ(f.picked(c.program), c.expected) << c.program;
}

TEST(LispSelection, EverythingWithAnyPrefixOfTheMode) {
    SelSample f;
    // Case and the leading marks "_", ".", "+" and ":" make no difference to the mode. "X" takes
    // paper space as well, hence L2.
    const SelCase cases[] = {
        {R"((ssget "X"))", "L1 C1 C2 P1 L2"},   {R"((ssget "x"))", "L1 C1 C2 P1 L2"},
        {R"((ssget "_X"))", "L1 C1 C2 P1 L2"},  {R"((ssget "_.+:X"))", "L1 C1 C2 P1 L2"},
        {R"((ssget ":+x"))", "L1 C1 C2 P1 L2"},
    };
    sel_expect_picks(f, cases);
}

TEST(LispSelection, FilterLists) {
    SelSample f;
    // An entity without the tested group fails the test, so (40 . 2.0) with ">" leaves just C2
    // with its radius of 3. With ">=,<=,*" each coordinate has its own operator: x >= 0, y <= 5,
    // any z, which L1 at (0,0) and C1 at (5,5) meet. A missing colour group counts as 256, but "*"
    // on group 62 wants the group to be there. XOR drops C2 because both of its tests hold, and
    // keeps C1, where one does. An empty NOT matches nothing.
    const SelCase cases[] = {
        {R"((ssget "X" '((0 . "LINE"))))", "L1 L2"},
        {R"((ssget "X" '((0 . "ARC"))))", "[nil]"},
        {R"((ssget "X" '((-4 . "<OR") (0 . "LINE") (0 . "POINT") (-4 . "OR>"))))", "L1 P1 L2"},
        {R"((ssget "X" '((-4 . "<or") (0 . "LINE") (0 . "POINT") (-4 . "or>"))))", "L1 P1 L2"},
        {R"((ssget "X" '((-4 . ">") (40 . 2.0))))", "C2"},
        {R"((ssget "X" '((-4 . ">=,<=,*") (10 0.0 5.0 0.0))))", "L1 C1"},
        {R"((ssget "X" '((62 . 256))))", "L1 C1 P1 L2"},
        {R"((ssget "X" '((-4 . "*") (62 . 1))))", "C2"},
        {R"((ssget "X" '((8 . "wall*,roof"))))", "C1 C2 P1"},
        {R"((ssget "X" '((-4 . "<>") (8 . "0"))))", "C1 C2 P1"},
        {R"((ssget "X" '((410 . "Model"))))", "[nil]"},
        {R"((ssget "X" '((-4 . "<NOT") (0 . "LINE") (-4 . "NOT>"))))", "C1 C2 P1"},
        {R"((ssget "X" '((-4 . "<XOR") (0 . "CIRCLE") (62 . 1) (-4 . "XOR>"))))", "C1"},
        {R"((ssget "X" '((-4 . "<NOT") (-4 . "NOT>"))))", "[nil]"},
        // Two groups in a row must both hold.
        {R"((ssget "X" '((0 . "CIRCLE") (8 . "Walls"))))", "C1"},
        // A list that starts with a point is no filter list.
        {R"((ssget "X" '((10 1.0 2.0) (0 . "LINE"))))", "L1 C1 C2 P1 L2"},
    };
    sel_expect_picks(f, cases);
}

// A filter nested n groups deep around one test.
std::string sel_nested(int n) {
    // For n = 1 the filter is (-4 . "<AND") (0 . "LINE") (-4 . "AND>"). The groups do not change
    // the result, so depth alone decides between the lines and the error.
    std::string filter;
    for (int i = 0; i < n; ++i) filter += R"((-4 . "<AND") )";
    filter += R"((0 . "LINE"))";
    for (int i = 0; i < n; ++i) filter += R"( (-4 . "AND>"))";
    return "(ssget \"X\" '(" + filter + "))";
}

TEST(LispSelection, FilterNestingLimit) {
    SelSample f;
    // 64 groups are the deepest nesting allowed. One more has to give an error, not nil, which
    // would look like a filter that matched nothing.
    EXPECT_EQ(f.picked(sel_nested(64)), "L1 L2");
    EXPECT_EQ(f.picked(sel_nested(65)), "[error: bad ssget filter: nested too deeply]");
}

TEST(LispSelection, BadFilterLists) {
    SelSample f;
    // Three sorts of failure are kept apart: a group or operator left without what must follow it,
    // an element that is not a pair with a numeric code, and a -4 group whose value is not a
    // string. The message for a wrong element prints that element, so the symbol x appears as X.
    const SelCase cases[] = {
        {R"((ssget "X" '((-4 . "<OR") (0 . "LINE"))))", "[error: bad ssget filter: no OR>]"},
        // Parsed before any entity is tested, so also when nothing is chosen.
        {R"((ssget "I" '((-4 . "<OR") (0 . "LINE"))))", "[error: bad ssget filter: no OR>]"},
        {R"((ssget "X" '((0 . "LINE") (-4 . ">"))))", "[error: bad ssget filter]"},
        {R"((ssget "X" '((0 . "LINE") 5)))", "[error: bad argument type: ssget filter: 5]"},
        {R"((ssget "X" '((0 . "LINE") (-4 . "=") x)))",
         "[error: bad argument type: ssget filter: X]"},
        {R"((ssget "X" '((-4 . 5))))", "[error: bad argument type: stringp: 5]"},
        {R"((ssget "X" '((-4 . "<AND") ("a" . 1) (-4 . "AND>"))))",
         R"([error: bad argument type: ssget filter: ("a" . 1)])"},
    };
    sel_expect_picks(f, cases);
}

TEST(LispSelection, ModesAndPointArguments) {
    SelSample f;
    // The message shows the mode after its marks are stripped and its letters raised: "_wx" is
    // reported as WX, and "_:" leaves nothing. "W" and "C" need both corners, and a point has two
    // or three numbers, so four are refused.
    const SelCase cases[] = {
        {R"((ssget "Q"))", "[error: bad argument value: ssget mode Q]"},
        {R"((ssget "_wx"))", "[error: bad argument value: ssget mode WX]"},
        {R"((ssget ""))", "[error: bad argument value: ssget mode ]"},
        {R"((ssget "_:"))", "[error: bad argument value: ssget mode ]"},
        {R"((ssget "W" '(0 0)))", "[error: too few arguments]"},
        {R"((ssget "C"))", "[error: too few arguments]"},
        {R"((ssget "W" '(0 0) "x"))", R"([error: bad argument type: 2D/3D point: "x"])"},
        {R"((ssget "W" '(0 0 0 0) '(1 1)))", "[error: bad argument type: 2D/3D point: (0 0 0 0)]"},
        // The user's selection is empty: the list is a pick point, and no point.
        {R"((ssget '((5 0) (10 10))))", "[error: bad argument type: 2D/3D point: ((5 0) (10 10))]"},
    };
    sel_expect_picks(f, cases);
}

TEST(LispSelection, GeometricModesSelectInTheEditSpace) {
    SelSample f;
    // "W" and "WP" want the entity wholly inside, "C" and "CP" are content with a crossing. The
    // window from (4,-1) to (6,1) cuts L1, which runs from x = 0 to 10, so "C" finds it and "W"
    // does not. The fence at x = 5 meets L1 at y = 0 and C1 from y = 4 on. The polygon up to y =
    // 4.5 cuts through C1, whose lowest point is at y = 4. The corners of a window may come in
    // either order.
    const SelCase cases[] = {
        // L2 lies in the window too, but in the paper space of a layout.
        {R"((ssget "W" '(-1 -1) '(11 11)))", "L1 C1"},
        {R"((ssget "W" '(11 11) '(-1 -1)))", "L1 C1"},
        {R"((ssget "W" '(4 -1 0) '(6 1 0)))", "[nil]"},
        {R"((ssget "C" '(4 -1) '(6 1)))", "L1"},
        {R"((ssget "C" '(4 -1) '(6 1) '((0 . "CIRCLE"))))", "[nil]"},
        // Points are taken from the list and anything else is skipped.
        {R"((ssget "F" '((5 -5) "x" (5 10))))", "L1 C1"},
        {R"((ssget "F" "no list"))", "[nil]"},
        {R"((ssget "WP" '((3 3) (7 3) (7 7) (3 7))))", "C1"},
        {R"((ssget "CP" '((3 -1) (7 -1) (7 4.5) (3 4.5))))", "L1 C1"},
        {R"((ssget "WP" '((3 -1) (7 -1) (7 4.5) (3 4.5))))", "[nil]"},
    };
    sel_expect_picks(f, cases);
}

TEST(LispSelection, PickAtAPointWhenNothingIsSelected) {
    SelSample f;
    // The pick may miss the entity a little: (10,0.01) lies just off the end of L1. (5,6) is the
    // top of C1, on the curve and not inside it. A filter is applied to what the pick found, so a
    // circle under the point gives nil when lines are wanted.
    const SelCase cases[] = {
        {R"((ssget '(10 0.01)))", "L1"},
        {R"((ssget "A" '(10 0.01)))", "L1"},
        {R"((ssget ":S" '(5 6)))", "C1"},
        {R"((ssget "_:S" '(5 6)))", "C1"},
        {R"((ssget '(5 6) '((0 . "LINE"))))", "[nil]"},
        {R"((ssget '(30 30)))", "[nil]"},
    };
    sel_expect_picks(f, cases);
}

TEST(LispSelection, TheUserSelectionComesFirst) {
    SelSample f;
    // C2 stands before L1 here to show that the set keeps the order of the selection, not that of
    // the drawing.
    f.session().set_selection(f.handles("C2 L1"));
    const SelCase cases[] = {
        {R"((ssget))", "C2 L1"},
        {R"((ssget "I"))", "C2 L1"},
        // A pick point is not used while something is selected.
        {R"((ssget '(5 6)))", "C2 L1"},
        {R"((ssget "_:S" '((0 . "LINE"))))", "L1"},
        {R"((ssget "I" '((0 . "CIRCLE"))))", "C2"},
    };
    sel_expect_picks(f, cases);

    // Also while a command runs.
    ASSERT_TRUE(f.session().start("line").ok());
    f.session().set_selection(f.handles("P1"));
    EXPECT_EQ(f.picked("(ssget)"), "P1");
    f.session().set_selection({});
    // With nothing selected ssget would ask the user, but a running command leaves no room for
    // that: it gives nil and the line command stays active.
    EXPECT_EQ(f.picked("(ssget)"), "[nil]");
    EXPECT_EQ(f.session().running->name, "line");
}

TEST(LispSelection, PreviousLastAndDeletedEntities) {
    SelSample f;
    // Written straight into the document, so the test does not depend on which commands store a
    // previous selection. The order P1 C1 must come back unchanged.
    f.session().docs[f.session().current].previous_selection = f.handles("P1 C1");
    EXPECT_EQ(f.picked(R"((ssget "P"))"), "P1 C1");
    EXPECT_EQ(f.picked(R"((ssget "_P" '((0 . "POINT"))))"), "P1");
    // The greatest handle, here in a layout.
    EXPECT_EQ(f.picked(R"((ssget "L"))"), "L2");

    // Handles of deleted entities stay without a filter and go with one.
    f.drawing().remove_entity(f.named.at("C1"));
    // Without a filter the stored handles are passed on as they are. A filter has to read the
    // entity's groups, so a deleted one drops out even where the pattern matches everything.
    EXPECT_EQ(f.picked(R"((ssget "P"))"), "P1 C1");
    EXPECT_EQ(f.picked(R"((ssget "P" '((-4 . "*") (0 . "*"))))"), "P1");
    f.session().set_selection(f.handles("C1 L1"));
    EXPECT_EQ(f.picked(R"((ssget "I"))"), "C1 L1");
    EXPECT_EQ(f.picked(R"((ssget "I" '((8 . "*"))))"), "L1");
}

TEST(LispSelection, InteractiveSelectionStartsSelectAndReadsThePreviousSelection) {
    SelSample f;
    // The parked run lives in this machine, so the same object has to be driven on later. The call
    // of picked() at the end puts a new run into the fixture's own machine and leaves this one
    // alone.
    lisp::Machine m = lisp_test::machine_for(R"((setq got (ssget '((0 . "CIRCLE")))))");
    // The context points to the fixture's environment, which is why the variable got can be read
    // there after the run.
    lisp::Ctx ctx{&f.session(), &f.env};
    const lisp::Outcome parked = m.run(ctx, std::numeric_limits<std::uint64_t>::max());
    ASSERT_TRUE(std::holds_alternative<lisp::outcome::Parked>(parked))
        << lisp_test::outcome_text(parked);
    // While the run is parked, the select command it started owns the input; the test now plays
    // the user.
    ASSERT_TRUE(f.session().running);
    EXPECT_EQ(f.session().running->name, "select");

    ASSERT_TRUE(
        f.session()
            .input(zendral_engine::Input{zendral_engine::Input::Selection{f.handles("L1 C1 C2")}})
            .ok());
    // Enter ends the select command. It has to be over before the machine goes on, because ssget
    // then takes its result from the previous selection.
    ASSERT_TRUE(f.session().input(zendral_engine::Input{zendral_engine::Input::Enter{}}).ok());
    EXPECT_FALSE(f.session().running);

    const lisp::Outcome done = m.run(ctx, std::numeric_limits<std::uint64_t>::max());
    ASSERT_TRUE(std::holds_alternative<lisp::outcome::Done>(done)) << lisp_test::outcome_text(done);
    // The filter is applied after the user is done: L1 was selected too and is dropped here.
    EXPECT_EQ(f.picked("got"), "C1 C2");
}

TEST(LispSelection, InteractiveSelectionWhileACommandRunsGivesNil) {
    // The counterpart of the parked run above: here no select command is started and the program
    // goes on at once with nil.
    SelSample f;
    ASSERT_TRUE(f.session().start("line").ok());
    EXPECT_EQ(f.eval("(ssget)"), "nil");
    EXPECT_EQ(f.session().running->name, "line");
}

TEST(LispSelection, WithoutADocument) {
    SelSample f;
    // An index one past the last document leaves the session without a current one. The fixture's
    // drawing() cannot be used from here on.
    f.session().current = f.session().docs.size();
    // Mode and points are still checked first, so wrong arguments give the same errors as with a
    // document. A valid request gives nil, except that a filter on "X" needs a drawing to read
    // groups from and reports its absence.
    const SelCase cases[] = {
        {R"((ssget "X"))", "[nil]"},
        {R"((ssget "L"))", "[nil]"},
        {R"((ssget "W" '(0 0) '(10 10)))", "[nil]"},
        {R"((ssget "W" '(0 0) 5))", "[error: bad argument type: 2D/3D point: 5]"},
        {R"((ssget '(5 5)))", "[nil]"},
        {R"((ssget "X" '((0 . "LINE"))))", "[error: no active document]"},
        {R"((ssget "Q"))", "[error: bad argument value: ssget mode Q]"},
    };
    sel_expect_picks(f, cases);
}

// Set functions, with L1, C1 and P1 bound to their entity names (P1's entity
// deleted); "{L1}" in an expected text stands for L1's printed entity name.
TEST(LispSelection, ReadingAndChangingSets) {
    // A set is shared, not copied: after (setq s2 s) an ssadd to s shows in s2, and ssadd gives
    // back the set it was given. Adding a member twice changes nothing, and after ssdel the later
    // members move down one place. An index is truncated, 1.9 to 1 and 0.5 to 0, but -0.5 gives
    // nil, so the sign counts before truncation.
    const SelCase cases[] = {
        {"(sslength (ssadd))", "0"},
        {"(list (ssadd) (ssadd))", "(<Selection set: 1> <Selection set: 2>)"},
        {"(sslength (ssadd L1))", "1"},
        {"(setq s (ssadd L1)) (ssadd C1 s)", "<Selection set: 1>"},
        {"(setq s (ssadd L1)) (ssadd L1 s) (sslength s)", "1"},
        {"(setq s (ssadd L1)) (setq s2 s) (ssadd C1 s) (sslength s2)", "2"},
        {"(setq s (ssadd L1)) (ssadd C1 s) (list (ssname s 0) (ssname s 1) (ssname s 2))",
         "({L1} {C1} nil)"},
        {"(setq s (ssadd L1)) (ssdel C1 s)", "nil"},
        {"(setq s (ssadd L1)) (ssadd C1 s) (list (ssdel L1 s) (sslength s) (ssname s 0))",
         "(<Selection set: 1> 1 {C1})"},
        {"(setq s (ssadd L1)) (ssadd C1 s) (list (ssname s -1) (ssname s 2) (ssname s 1.9))",
         "(nil nil {C1})"},
        {"(setq s (ssadd L1)) (list (ssname s -0.5) (ssname s 0.5))", "(nil {L1})"},
        {"(setq s (ssadd L1)) (list (ssmemb L1 s) (ssmemb C1 s))", "({L1} nil)"},
        // A set keeps the handles of entities that no longer exist.
        {"(setq s (ssadd L1)) (ssadd P1 s) (ssname s 1)", "{P1}"},
    };
    // The calls with a wrong number of arguments, and those with a wrong type, where the message
    // names the expected type and prints the value. The set in (ssdel (ssadd) L1) prints as number
    // 1, which holds because each row has its own fixture.
    const SelCase errors[] = {
        {"(ssadd 1)", "error: bad argument type: lentityp: 1"},
        {"(ssadd L1 5)", "error: bad argument type: lselsetp: 5"},
        {"(ssadd L1 (ssadd) 3)", "error: too many arguments"},
        {"(ssdel L1)", "error: too few arguments"},
        {"(ssdel L1 (ssadd) 1)", "error: too many arguments"},
        {"(ssdel (ssadd) L1)", "error: bad argument type: lentityp: <Selection set: 1>"},
        {"(ssdel L1 nil)", "error: bad argument type: lselsetp: nil"},
        {"(sslength)", "error: too few arguments"},
        {"(sslength (ssadd) 1)", "error: too many arguments"},
        {"(sslength L1)", "error: bad argument type: lselsetp: {L1}"},
        {"(ssname (ssadd))", "error: too few arguments"},
        {"(ssname (ssadd) \"a\")", "error: bad argument type: numberp: \"a\""},
        {"(ssname 5 0)", "error: bad argument type: lselsetp: 5"},
        {"(ssmemb L1)", "error: too few arguments"},
        {"(ssmemb 'x (ssadd))", "error: bad argument type: lentityp: X"},
        {"(ssmemb L1 'x)", "error: bad argument type: lselsetp: X"},
        {"(ssgetfirst 1)", "error: too many arguments"},
        {"(sssetfirst)", "error: too few arguments"},
        {"(sssetfirst nil nil 1)", "error: too many arguments"},
    };
    // The spans give two arrays of different length one type, so a single loop can run both.
    for (const auto& table : {std::span<const SelCase>(cases), std::span<const SelCase>(errors)}) {
        for (const SelCase& c : table) {
            // A fixture for each row: the set numbers start at 1 again and no s is left over from
            // the row before.
            SelSample f;
            // The variable P1 keeps its entity name after this, which lets a row add a deleted
            // entity to a set.
            f.drawing().remove_entity(f.named.at("P1"));
            std::string expected = c.expected;
            for (const char* n : {"L1", "C1", "P1"}) {
                const std::string mark = std::string("{") + n + "}";
                // Searches from the start after each replacement and ends because a printed entity
                // name does not contain the mark. Evaluating L1 creates no set, so the numbers
                // expected from the program are not shifted.
                for (auto at = expected.find(mark); at != std::string::npos;
                     at = expected.find(mark))
                    expected.replace(at, mark.size(), f.ename(n));
            }
            EXPECT_EQ(f.eval(c.program), expected) << c.program;
        }
    }
}

TEST(LispSelection, SetsAreNumberedPerEnvironment) {
    SelSample f;
    EXPECT_EQ(f.eval("(ssadd)"), "<Selection set: 1>");
    EXPECT_EQ(f.eval("(ssget \"X\")"), "<Selection set: 2>");
    EXPECT_EQ(f.eval("(ssget \"X\" '((0 . \"ARC\")))"), "nil"); // no set, no number used
    EXPECT_EQ(f.eval("(ssadd)"), "<Selection set: 3>");
    lisp::Env other = lisp_test::test_env();
    // The session and its drawing stay the same and just the environment changes, so the number 1
    // that follows shows that the counter belongs to the environment. The fixture's names are not
    // bound in the new one.
    std::swap(f.env, other);
    EXPECT_EQ(f.eval("(ssadd)"), "<Selection set: 1>");
}

TEST(LispSelection, ExchangeWithTheUserSelection) {
    SelSample f;
    EXPECT_EQ(f.eval("(ssgetfirst)"), "(nil nil)");
    // C1 is added twice but kept once, at its first place, so the selection becomes C1 L1.
    EXPECT_EQ(f.eval("(setq s (ssadd C1)) (ssadd L1 s) (ssadd C1 s) (sssetfirst nil s)"),
              "(nil <Selection set: 1>)");
    EXPECT_EQ(f.names(f.session().selection()), "C1 L1");
    // ssgetfirst builds a new set from the user's selection, hence number 2, and does not hand
    // back the set given to sssetfirst.
    EXPECT_EQ(f.eval("(setq g (ssgetfirst))"), "(nil <Selection set: 2>)");
    // The reader raises symbols to upper case, so the variable written as g is found under "G".
    const Value got = lisp::lookup(f.env, lisp::Sym::make("G"));
    // Kept in a variable because get() below returns a pointer into this value; a temporary would
    // be gone by then.
    const Value second = got.cdr().car();
    const lisp::Pickset* current = second.get<lisp::Pickset>();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(f.names(sel::items(*current)), "C1 L1");
    EXPECT_EQ(f.eval("(sssetfirst nil)"), "(nil)");
    EXPECT_TRUE(f.session().selection().empty());
    f.session().set_selection(f.handles("P1"));
    // A second argument that is not a set is no error: it clears the selection and comes back
    // unchanged in the list.
    EXPECT_EQ(f.eval("(sssetfirst nil 5)"), "(nil 5)");
    EXPECT_TRUE(f.session().selection().empty());
}

// --- The filter tree on group lists given as text ---

struct SelEvalCase {
    // Both texts are read as data and not evaluated, so the lists carry no quote mark.
    const char* groups;
    const char* filter;
    bool expected;
};

// Has a colour group and a flag group with the value 1. The second list has neither, which lets
// the same colour tests run with and without group 62.
constexpr const char* kSelPolyline =
    R"(((0 . "LWPOLYLINE") (8 . "Straße") (70 . 1) (10 1.0 2.0 0.0) (62 . 5)))";
constexpr const char* kSelByLayer = R"(((0 . "LINE") (8 . "0") (10 1.0 2.0 0.0)))";

TEST(LispSelection, FilterTests) {
    // "&" asks for a common bit and "&=" for all bits of the filter's value: for 70 = 1 and a
    // filter value of 3 the first holds and the second does not. On texts the order operators just
    // match the pattern; "/=" and "!=" negate it. With two operators for a point, z takes the
    // first one: in ">,<" against (0 3 -1) the tests are 1 > 0, 2 < 3 and 0 > -1. NOT negates its
    // members taken together. An empty OR is false and an empty AND true.
    const SelEvalCase cases[] = {
        {kSelPolyline, R"(((-4 . "&") (70 . 3)))", true},
        {kSelPolyline, R"(((-4 . "&") (70 . 2)))", false},
        {kSelPolyline, R"(((-4 . "&=") (70 . 1)))", true},
        {kSelPolyline, R"(((-4 . "&=") (70 . 3)))", false},
        // Both sides are upper-cased by full case mapping: ß becomes SS.
        {kSelPolyline, R"(((8 . "strasse")))", true},
        {kSelPolyline, R"(((8 . "str*")))", true},
        {kSelPolyline, R"(((-4 . "/=") (8 . "x*")))", true},
        {kSelPolyline, R"(((-4 . "!=") (8 . "s*")))", false},
        {kSelPolyline, R"(((-4 . "<") (8 . "str*")))", true},
        {kSelPolyline, R"(((8 . 5)))", false},
        {kSelPolyline, R"(((-4 . "<,>,*") (10 2.0 1.0 99.0)))", true},
        {kSelPolyline, R"(((-4 . " < , > ") (10 2.0 1.0 -1.0)))", false}, // z compared with "<"
        {kSelPolyline, R"(((-4 . ">,<") (10 0.0 3.0 -1.0)))", true},
        {kSelPolyline, R"(((-4 . ">") (10 0.0 0.0 0.0)))", false},
        {kSelPolyline, R"(((10 1.0 2.0)))", true},
        {kSelPolyline, R"(((10 1 2 0)))", true},
        {kSelPolyline, R"(((62 . 256)))", false},
        {kSelByLayer, R"(((62 . 256)))", true},
        {kSelByLayer, R"(((-4 . "=") (62 . 256)))", true},
        {kSelByLayer, R"(((-4 . "<>") (62 . 1)))", false},
        {kSelByLayer, R"(((-4 . "*") (62 . 1)))", false},
        {kSelPolyline, R"(((-4 . "*") (62 . 1)))", true},
        {kSelPolyline, R"(((8.7 . "strasse")))", true},   // a REAL code is truncated
        {kSelPolyline, R"(((1e30 . "strasse")))", false}, // and held within 32 bits
        {kSelPolyline, R"(((-4 . "<XOR") (0 . "LWPOLYLINE") (70 . 1) (-4 . "XOR>")))", false},
        {kSelPolyline, R"(((-4 . "<XOR") (0 . "LINE") (70 . 1) (-4 . "XOR>")))", true},
        {kSelPolyline, R"(((-4 . "<NOT") (-4 . "<NOT") (70 . 1) (-4 . "NOT>") (-4 . "NOT>")))",
         true},
        {kSelPolyline, R"(((-4 . "<NOT") (70 . 1) (8 . "x") (-4 . "NOT>")))", true},
        {kSelPolyline, R"(((-4 . "<OR") (-4 . "OR>")))", false},
        {kSelPolyline, R"(((-4 . "<AND") (-4 . "AND>")))", true},
        // A closing text where no group of its kind is open is an operator.
        {kSelPolyline, R"(((-4 . "AND>") (8 . "str*")))", true},
        {kSelPolyline, R"(((-4 . "<OR") (-4 . "and>") (8 . "x*") (-4 . "OR>")))", false},
    };
    for (const SelEvalCase& c : cases) {
        const std::vector<Value> groups = lisp_test::read_ok(c.groups).to_vec();
        const std::vector<Value> elements = lisp_test::read_ok(c.filter).to_vec();
        // The top level of a filter list has no group marks of its own; its items must all hold,
        // so they are gathered in an And.
        sel::Filter::And all;
        std::size_t position = 0;
        while (position < elements.size()) {
            // Takes one whole item, which may span several elements, such as an operator with its
            // group or everything from "<OR" to "OR>", and moves position past it. The loop ends
            // only because of that. The 0 is the nesting depth to start from.
            auto node = sel::parse_filter_item(elements, position, 0);
            ASSERT_TRUE(node.ok()) << c.filter << ": " << node.error().message;
            all.nodes.push_back(std::move(*node));
        }
        EXPECT_EQ(sel::eval_filter(groups, sel::Filter{std::move(all)}), c.expected)
            << c.groups << " " << c.filter;
    }
}

TEST(LispSelection, CompareOperators) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* op;
        double a;
        double b;
        bool expected;
    };
    // An unknown operator works like "=". For the bit tests both numbers are first cut to
    // integers: 5.9 becomes 5, and 5 & 1 is 1. Not-a-number becomes 0, so "&" with 1 fails while
    // "&=" with 0 holds. 1e300 stops at the largest integer, which is odd and so shares bit 1. In
    // "&=" the first number must hold all bits of the second: 7 & 5 is 5, but 5 & 7 is not 7.
    const Case cases[] = {
        {"=", 2, 2, true},    {"=", 2, 3, false},    {"unknown", 2, 2, true},
        {"!=", 2, 3, true},   {"/=", 2, 2, false},   {"<>", 2, 3, true},
        {"<", 2, 3, true},    {"<", 3, 3, false},    {">", 3, 2, true},
        {"<=", 3, 3, true},   {">=", 2, 3, false},   {"*", nan, 1, true},
        {"&", 5, 4, true},    {"&", 5, 2, false},    {"&", 5.9, 1, true},
        {"&", nan, 1, false}, {"&=", 7, 5, true},    {"&=", 5, 7, false},
        {"&=", nan, 0, true}, {"&", 1e300, 1, true}, // saturated to the largest integer
    };
    for (const Case& c : cases)
        EXPECT_EQ(sel::compare(c.op, c.a, c.b), c.expected) << c.a << " " << c.op << " " << c.b;
}

// --- The group list the filters see ---

zendral_dxf::Tag sel_tag_real(std::int32_t code, double x) {
    return {code, zendral_dxf::Value::Real{x}};
}
zendral_dxf::Tag sel_tag_int(std::int32_t code, std::int64_t n) {
    return {code, zendral_dxf::Value::Int{n}};
}
zendral_dxf::Tag sel_tag_text(std::int32_t code, std::string s) {
    return {code, zendral_dxf::Value::Str{std::move(s)}};
}

TEST(LispSelection, GroupListFromTheCodecsGroups) {
    struct Case {
        std::vector<zendral_dxf::Tag> groups;
        const char* expected; // after (0 . "LINE")
    };
    // Neighbouring groups 10, 20 and 30 become one point, and the same goes for 210 and 1010. The
    // y value must follow directly and be a number, so 10 before 30, or before a text 20, stays a
    // plain pair. Once y fits, x is made a real whatever it was: 4 gives 4.0, true gives 1.0 and a
    // text gives 0.0. Integers beyond 32 bits are held at the limits, and truth values become 1 or
    // 0.
    const Case cases[] = {
        {{sel_tag_real(10, 1.5), sel_tag_real(20, 2.5), sel_tag_real(30, 3.5)}, "(10 1.5 2.5 3.5)"},
        {{sel_tag_real(10, 1), sel_tag_real(20, 2)}, "(10 1.0 2.0)"},
        {{sel_tag_real(10, 1)}, "(10 . 1.0)"},
        {{sel_tag_real(10, 1), sel_tag_real(30, 3)}, "(10 . 1.0) (30 . 3.0)"},
        {{sel_tag_int(10, 4), sel_tag_real(20, 2)}, "(10 4.0 2.0)"},
        {{sel_tag_real(10, 1), sel_tag_text(20, "t")}, R"((10 . 1.0) (20 . "t"))"},
        {{sel_tag_text(10, "x"), sel_tag_real(20, 2)}, "(10 0.0 2.0)"},
        {{{10, zendral_dxf::Value::Bool{true}}, sel_tag_real(20, 0)}, "(10 1.0 0.0)"},
        {{sel_tag_real(1010, 1), sel_tag_real(1020, 2), sel_tag_real(1030, 3)},
         "(1010 1.0 2.0 3.0)"},
        {{sel_tag_real(210, 0), sel_tag_real(220, 0), sel_tag_real(230, 1)}, "(210 0.0 0.0 1.0)"},
        {{sel_tag_real(19, 1), sel_tag_real(29, 2)},
         "(19 . 1.0) (29 . 2.0)"}, // 19 is no point code
        {{sel_tag_int(90, 3000000000LL), sel_tag_int(91, -3000000000LL)},
         "(90 . 2147483647) (91 . -2147483648)"},
        {{{290, zendral_dxf::Value::Bool{true}}, {291, zendral_dxf::Value::Bool{false}}},
         "(290 . 1) (291 . 0)"},
        {{sel_tag_text(5, "1F"), {310, zendral_dxf::Value::Binary{"ABCD"}}},
         R"((5 . "1F") (310 . "ABCD"))"},
    };
    SessionLisp f;
    const zendral_model::Entity line{{}, {}, zendral_model::EntityKind{zendral_model::Line{}}};
    for (const Case& c : cases) {
        // A codec made for this row: its first function ignores the entity and gives back the
        // row's groups, its second stays empty. The lambda refers to c, so the codec must not
        // outlive the round.
        const zendral_engine::cmd::file::EntityCodec codec{
            [&c](const zendral_model::Drawing&, const zendral_model::Entity&) {
                return std::pair{std::string("LINE"), c.groups};
            },
            {}};
        const auto list = sel::filter_group_list(f.drawing(), line, &codec);
        EXPECT_EQ(lisp::to_text(Value::list(list), true),
                  std::string(R"(((0 . "LINE") )") + c.expected + ")");
    }
}

TEST(LispSelection, GroupListWithAndWithoutTheCodec) {
    SelSample f;
    const zendral_model::Entity& circle = **f.drawing().entity(f.named.at("C2"));
    // Without a codec the list has just the type and the layer; the colour of C2 is missing
    // although the entity has one.
    EXPECT_EQ(
        lisp::to_text(Value::list(sel::filter_group_list(f.drawing(), circle, nullptr)), true),
        R"(((0 . "CIRCLE") (8 . "walls-ext")))");

    // Uses the codec that the fixture's constructor installed, the same source of groups as for
    // the filters in the tests above.
    const std::string full =
        lisp::to_text(Value::list(sel::filter_group_list(f.drawing(), circle,
                                                         zendral_engine::cmd::file::CODEC.get())),
                      true);
    // rfind with position 0 can match only at the start, so this checks that the type comes first.
    // The groups after it may come in any order.
    EXPECT_EQ(full.rfind(R"(((0 . "CIRCLE") )", 0), 0u) << full;
    for (const char* group :
         {R"((8 . "walls-ext"))", "(62 . 1)", "(10 20.0 20.0 0.0)", "(40 . 3.0)"})
        EXPECT_NE(full.find(group), std::string::npos) << group << " in " << full;
    // No layout group in the list: this is why the filter (410 . "Model") in the FilterLists test
    // chooses nothing.
    EXPECT_EQ(full.find("(410 "), std::string::npos) << full;
}

} // namespace
