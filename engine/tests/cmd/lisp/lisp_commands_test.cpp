// COMMAND and its two other names driving a real session, and GETVAR/SETVAR
// reading and setting its system variables.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "../../lisp/lisp_selection_fixture.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"

namespace {

using lisp_test::SessionLisp;
using lisp_test::Value;
namespace lisp = zendral_engine::lisp;
namespace model = zendral_model;
namespace fixture = zendral_engine::draw_fixture;

// Runs short Lisp programs and checks what they leave behind: the printed result, the model space
// as text, and the command still running. Where a program pauses, run gives a parked outcome, the
// test feeds a point straight to the session, and resume goes on from there. Lisp and the session
// share one drawing, so a command left running by one eval meets the next. The tables start a new
// SessionLisp per row to keep rows apart.
std::string num(double x) {
    std::string s = std::to_string(x);
    // std::to_string writes six decimals, so 2.5 arrives as "2.500000" and is cut to "2.5". The
    // point stops the trimming: "10.000000" becomes "10." and keeps its own zero, then loses the
    // point below.
    s.erase(s.find_last_not_of('0') + 1);
    if (s.ends_with('.')) s.pop_back();
    return s;
}

// The model space as text: "L(0,0)-(10,0)" for a line, "C(0,0)r2.5" for a
// circle, joined by blanks.
std::string shapes(const zendral_engine::Session& s) {
    std::string out;
    for (const model::Entity& e : fixture::model(s)) {
        if (!out.empty()) out += ' ';
        // get gives null for another kind, so the kinds are tried in turn. The z is left out of
        // the text: the line from '(1 2 3) reads L(1,2) and its height goes unchecked.
        if (const auto* l = e.kind.get<model::Line>()) {
            out += "L(" + num(l->a.x) + "," + num(l->a.y) + ")-(" + num(l->b.x) + "," +
                   num(l->b.y) + ")";
        } else if (const auto* c = e.kind.get<model::Circle>()) {
            out += "C(" + num(c->center.x) + "," + num(c->center.y) + ")r" + num(c->radius);
        } else {
            // An entity of another kind still leaves a mark, so a stray one makes the comparison
            // fail.
            out += "?";
        }
    }
    return out;
}

std::string running(const zendral_engine::Session& s) {
    return s.running ? s.running->name : "";
}

struct CommandCase {
    const char* program;
    const char* value;   // printed result, or "error: ..."
    const char* shapes;  // the model space afterwards
    const char* running; // the running command afterwards, "" for none
};

// An error row shows where the walk stopped. With '(1 2 3 4), LINE and its first point were taken,
// the four-number list raised the error, and '(5 5) and "" were not typed, so no segment is drawn
// and LINE still runs.
TEST(LispCommand, FeedsTokensToTheSession) {
    const CommandCase cases[] = {
        // Each segment is drawn as its end point arrives; the command waits on.
        {"(command \"line\" '(0 0) '(10 0))", "nil", "L(0,0)-(10,0)", "line"},
        {"(command \"LINE\" '(0 0) '(10 0) \"\")", "nil", "L(0,0)-(10,0)", ""},
        {"(command \"line\" '(1 2 3) '(4 5) \"\")", "nil", "L(1,2)-(4,5)", ""},
        // A later call goes on with the command an earlier one left running.
        {"(command \"line\" '(0 0)) (command '(3 4) \"\")", "nil", "L(0,0)-(3,4)", ""},
        {"(command nil \"line\" nil '(0 0) nil '(1 1) \"\")", "nil", "L(0,0)-(1,1)", ""},
        {"(command-s \"line\" '(0 0) '(10 0) \"\")", "nil", "L(0,0)-(10,0)", ""},
        {"(vl-cmdf \"line\" '(0 0) '(10 0) \"\")", "nil", "L(0,0)-(10,0)", ""},
        // Numbers are typed: an INT, a REAL as its shortest text.
        {"(command \"circle\" '(0 0) 2.5)", "nil", "C(0,0)r2.5", ""},
        {"(command \"circle\" '(1 1) 3.0)", "nil", "C(1,1)r3", ""},
        {"(command \"circle\" '(1 1) 4)", "nil", "C(1,1)r4", ""},
        {"(command \"circle\" '(0 0) \"7.5\")", "nil", "C(0,0)r7.5", ""},
        // Without a running command numbers, points, blanks and Enter do nothing.
        {"(command)", "nil", "", ""},
        {"(command 5 2.5 '(1 2) \"\" \"   \")", "nil", "", ""},
        {"(command \"\")", "nil", "", ""},
        {"(command pause)", "nil", "", ""},
        // Kinds COMMAND does not take end the walk; what came before stays.
        {"(command 'line)", "error: bad argument type: command argument: LINE", "", ""},
        {"(command t)", "error: bad argument type: command argument: T", "", ""},
        {"(command \"line\" '(0 0) '(1 2 3 4) '(5 5) \"\")",
         "error: bad argument type: command argument: (1 2 3 4)", "", "line"},
        {"(command \"line\" '(0 0) '(\"a\" 1))",
         "error: bad argument type: command argument: (\"a\" 1)", "", "line"},
        {"(command '(0 0) princ)", "error: bad argument type: command argument: #<SUBR @0 PRINC>",
         "", ""},
    };
    for (const CommandCase& c : cases) {
        SessionLisp ls;
        EXPECT_EQ(ls.eval(c.program), c.value) << c.program;
        EXPECT_EQ(shapes(ls.session()), c.shapes) << c.program;
        EXPECT_EQ(running(ls.session()), c.running) << c.program;
    }
}

// With one point given LINE has no segment yet, so cancelling it must leave the model space empty.
TEST(LispCommand, NoArgumentsCancelsTheRunningCommand) {
    SessionLisp ls;
    ASSERT_EQ(ls.eval("(command \"line\" '(0 0))"), "nil");
    ASSERT_EQ(running(ls.session()), "line");
    EXPECT_EQ(ls.eval("(command)"), "nil");
    EXPECT_EQ(running(ls.session()), "");
    EXPECT_EQ(ls.session().history.back(), "*Cancel*");
    EXPECT_EQ(shapes(ls.session()), "");
}

// A refusal is no Lisp error: the call still gives nil, and "line" after the unknown name starts
// as if it had come first.
TEST(LispCommand, RefusalsAreEchoedAndTheWalkGoesOn) {
    SessionLisp ls;
    EXPECT_EQ(ls.eval("(command \"nosuchcommand\" \"line\" '(0 0) '(2 0) \"\")"), "nil");
    const auto& history = ls.session().history;
    EXPECT_NE(std::find(history.begin(), history.end(), "unknown command `nosuchcommand`"),
              history.end());
    EXPECT_EQ(shapes(ls.session()), "L(0,0)-(2,0)");

    // A text the prompt does not take is echoed; the command keeps waiting.
    SessionLisp typed;
    EXPECT_EQ(typed.eval("(command \"circle\" '(0 0) \"zzz\")"), "nil");
    EXPECT_EQ(running(typed.session()), "circle");
    // CIRCLE still holds the centre from the first call, so the 2 completes it.
    EXPECT_EQ(typed.eval("(command 2)"), "nil");
    EXPECT_EQ(shapes(typed.session()), "C(0,0)r2");
}

TEST(LispCommand, EntityNamesAndSelectionSetsAreSelections) {
    SessionLisp ls;
    const model::Handle a = fixture::add(ls.session(), fixture::line(0, 0, 1, 0));
    fixture::add(ls.session(), fixture::circle(5, 5, 1));
    const model::Handle c = fixture::add(ls.session(), fixture::line(0, 2, 1, 2));

    // Bound in upper case although the program writes e, because the reader folds symbols to upper
    // case. The "" in the program ends the selection, which lets ERASE act.
    ls.bind("E", Value(lisp::Ename{a}));
    EXPECT_EQ(ls.eval("(command \"erase\" e \"\")"), "nil");
    EXPECT_EQ(shapes(ls.session()), "C(5,5)r1 L(0,2)-(1,2)");

    // A list headed by an entity name (as an entity pick gives) selects it.
    ls.bind("P", Value::list({Value(lisp::Ename{c}), Value::point({0.5, 2.0})}));
    EXPECT_EQ(ls.eval("(command \"erase\" p \"\")"), "nil");
    EXPECT_EQ(shapes(ls.session()), "C(5,5)r1");

    SessionLisp moved;
    const model::Handle m1 = fixture::add(moved.session(), fixture::line(0, 0, 1, 0));
    const model::Handle m2 = fixture::add(moved.session(), fixture::circle(5, 5, 1));
    fixture::add(moved.session(), fixture::line(9, 9, 9, 8));
    auto set = std::make_shared<lisp::PicksetHandles>();
    // The set names the circle first, yet the result lists the line first: shapes follows the
    // order of the model space, which MOVE keeps. The line at x = 9 is not in the set and must
    // stay.
    set->handles = {m2, m1};
    moved.bind("S", Value(lisp::Pickset{set, 1}));
    EXPECT_EQ(moved.eval("(command \"move\" s \"\" '(0 0) '(10 0))"), "nil");
    EXPECT_EQ(shapes(moved.session()), "L(10,0)-(11,0) C(15,5)r1 L(9,9)-(9,8)");
}

TEST(LispCommand, PauseWaitsForTheUserThenGoesOn) {
    SessionLisp ls;
    auto out = ls.run("(command \"line\" pause pause \"\")");
    ASSERT_TRUE(std::holds_alternative<lisp::outcome::Parked>(out)) << lisp_test::outcome_text(out);
    EXPECT_TRUE(
        std::holds_alternative<lisp::need::Command>(std::get<lisp::outcome::Parked>(out).need));
    EXPECT_EQ(running(ls.session()), "line");

    // The point goes to the session itself, not through Lisp. resume then types on from the token
    // after the first pause, which is the second pause, so the program parks once more.
    ASSERT_TRUE(ls.session().input({zendral_engine::Input::Point{{0, 0}}}).ok());
    out = ls.resume();
    ASSERT_TRUE(std::holds_alternative<lisp::outcome::Parked>(out)) << lisp_test::outcome_text(out);

    ASSERT_TRUE(ls.session().input({zendral_engine::Input::Point{{4, 3}}}).ok());
    out = ls.resume();
    EXPECT_EQ(lisp_test::outcome_text(out), "nil");
    EXPECT_EQ(shapes(ls.session()), "L(0,0)-(4,3)");
    EXPECT_EQ(running(ls.session()), "");
}

// No "" follows the pause, so resume has no token left to type and nothing ends LINE once the
// segment to (2,2) is drawn.
TEST(LispCommand, PauseAsTheLastTokenWaitsWithNothingToResume) {
    SessionLisp ls;
    auto out = ls.run("(command \"line\" '(0 0) pause)");
    ASSERT_TRUE(std::holds_alternative<lisp::outcome::Parked>(out));
    ASSERT_TRUE(ls.session().input({zendral_engine::Input::Point{{2, 2}}}).ok());
    // The wait gives nil; the command stays running for the user.
    EXPECT_EQ(lisp_test::outcome_text(ls.resume()), "nil");
    EXPECT_EQ(running(ls.session()), "line");
    EXPECT_EQ(shapes(ls.session()), "L(0,0)-(2,2)");
}

TEST(LispCommand, PauseGoesOnThroughTheCurrentBindingOfCommand) {
    SessionLisp ls;
    // The rest of the walk is a call of whatever COMMAND is bound to when the
    // pause comes; a program that rebinds it sees its own function called.
    auto out = ls.run("(setq command list) (vl-cmdf \"line\" pause '(1 1) \"\")");
    ASSERT_TRUE(std::holds_alternative<lisp::outcome::Parked>(out));
    ASSERT_TRUE(ls.session().input({zendral_engine::Input::Point{{0, 0}}}).ok());
    EXPECT_EQ(lisp_test::outcome_text(ls.resume()), "((1 1) \"\")");
    EXPECT_EQ(running(ls.session()), "line");
}

struct VarCase {
    const char* program;
    const char* expected;
};

// Names match without regard to case or surrounding blanks, so " OsMode " reads the same 5. An
// unknown name reads as nil, while a refused setting is an error that quotes the name as the
// program wrote it.
TEST(LispSysvars, GetvarAndSetvar) {
    const VarCase cases[] = {
        {"(setvar \"OSMODE\" 3)", "3"},
        {"(setvar \"osmode\" 5) (list (getvar \"osmode\") (getvar \"OSMODE\") (getvar \" OsMode "
         "\"))",
         "(5 5 5)"},
        {"(getvar \"nosuchvariable\")", "nil"},
        {"(getvar \"clayer\")", "\"0\""},
        {"(setvar \"filletrad\" 2.5) (getvar \"filletrad\")", "2.5"},
        // The value argument comes back itself, not the variable's reading.
        {"(setvar \"filletrad\" 2)", "2"},
        {"(getvar 1)", "error: bad argument type: stringp: 1"},
        {"(getvar)", "error: too few arguments"},
        {"(getvar \"osmode\" 1)", "error: too many arguments"},
        {"(setvar 'osmode 1)", "error: bad argument type: stringp: OSMODE"},
        {"(setvar \"osmode\")", "error: too few arguments"},
        {"(setvar \"osmode\" 1 2)", "error: too many arguments"},
        {"(setvar \"osmode\" '(1 (2 . 3)))",
         "error: System variable setting rejected: \"osmode\" (1 (2 . 3))"},
        {"(setvar \"EXTMIN\" '(1 2))", "error: System variable setting rejected: \"EXTMIN\" (1 2)"},
        {"(setvar \"osmode\" \"lots\")",
         "error: System variable setting rejected: \"osmode\" \"lots\""},
    };
    for (const VarCase& c : cases) {
        SessionLisp ls;
        EXPECT_EQ(ls.eval(c.program), c.expected) << c.program;
    }
}

TEST(LispSysvars, ARefusedValueChangesNothing) {
    SessionLisp ls;
    ASSERT_EQ(ls.eval("(setvar \"osmode\" 7)"), "7");
    ASSERT_EQ(ls.eval("(setvar \"osmode\" \"lots\")"),
              "error: System variable setting rejected: \"osmode\" \"lots\"");
    // Read back through GETVAR and through the engine's own sysvars::get, so a change on either
    // side would show.
    EXPECT_EQ(ls.eval("(getvar \"osmode\")"), "7");
    EXPECT_EQ(zendral_engine::sysvars::get(ls.session(), "OSMODE"), nlohmann::json(7));
}

TEST(LispSysvars, GetvarGivesEachJsonKindItsLispForm) {
    SessionLisp ls;
    // The values go straight into the header, past SETVAR, so that GETVAR meets kinds and sizes
    // chosen here.
    auto& header = ls.session().doc_mut().value()->header;
    header.set("PT", model::HVal::Point{{1, 2, 3}});
    // 3,000,000,000 is above 2,147,483,647, the top of a 32-bit integer, and comes back as a real;
    // so does its negative, below the bottom of that range.
    header.set("BIG", model::HVal::Int{3'000'000'000LL});
    header.set("NEG", model::HVal::Int{-3'000'000'000LL});
    header.set("WHOLE", model::HVal::Real{7.0});
    // A point comes back as a string holding its JSON text, not as a list of numbers; the
    // backslashes belong to the printed form of its inner quotes.
    EXPECT_EQ(ls.eval("(getvar \"pt\")"), "\"{\\\"x\\\":1.0,\\\"y\\\":2.0,\\\"z\\\":3.0}\"");
    EXPECT_EQ(ls.eval("(getvar \"big\")"), "3.0e+009");
    EXPECT_EQ(ls.eval("(getvar \"neg\")"), "-3.0e+009");
    EXPECT_EQ(ls.eval("(getvar \"whole\")"), "7.0");
}

// What a token is typed as, read back as the contents of a TEXT entity.
TEST(LispCommand, NumbersAreTypedAsTheirShortestText) {
    // 1e21 is past the range of a 64-bit integer, yet must be typed as its 22 digits with no
    // exponent.
    const std::pair<const char*, const char*> cases[] = {
        {"3.0", "3"},
        {"2.5", "2.5"},
        {"-0.125", "-0.125"},
        {"0.1", "0.1"},
        {"1e21", "1000000000000000000000"},
        {"12", "12"},
        {"-7", "-7"},
        {"\"as typed\"", "as typed"},
    };
    for (const auto& [token, typed] : cases) {
        SessionLisp ls;
        // The token is pasted in as source, so 3.0 is read as a REAL and "as typed", which brings
        // its own quotes, as a string. The point, 2.5 and 0 answer the prompts before the text.
        const std::string program =
            std::string("(command \"text\" '(0 0) 2.5 0 ") + token + " \"\")";
        ASSERT_EQ(ls.eval(program), "nil") << program;
        const auto entities = fixture::model(ls.session());
        ASSERT_EQ(entities.size(), 1u) << program;
        const auto* text = entities[0].kind.get<model::Text>();
        ASSERT_NE(text, nullptr) << program;
        EXPECT_EQ(text->value, typed) << program;
        EXPECT_EQ(running(ls.session()), "") << program;
    }
}

} // namespace
