// Input requests of Lisp programs: a program typed at the command line parks
// on GETxxx, each typed answer gives the value, a retry message or a first
// point, and the finished program echoes its value.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lisp_session_fixture.hpp"
#include "zendral_engine/lisp/input.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"

namespace {

using namespace lisp_session_test;
using zendral_engine::Input;
using zendral_engine::Prompt;
using lisp::GetKind;
using lisp::GetRequest;

// One row is a whole dialogue. A refused answer adds its message to echoed and leaves the request
// open, so the next answer goes to the same request.
struct Asked {
    const char* program;
    std::vector<const char*> answers; // typed one by one; "" is Enter
    Lines echoed;                     // retry messages, then the program's value
};

// Plays each row in a session of its own. ANGBASE is set before the program starts, since it
// decides from where GETANGLE measures; the value is in degrees.
void expect_asked(std::span<const Asked> cases, double angbase_degrees = 0.0) {
    for (const Asked& c : cases) {
        LispSession t;
        ASSERT_TRUE(zendral_engine::sysvars::set(t.s, "ANGBASE", nlohmann::json(angbase_degrees)).ok());
        t.type({c.program});
        // since() is compared with the row's echoed lines, so the mark is set after the program
        // was typed and before the first answer; anything echoed while starting stays out of the
        // comparison.
        t.mark = t.s.history.size();
        for (const char* answer : c.answers) {
            // A request that accepted an answer too early would leave later answers going to the
            // command line; this check names the answer at which that happened.
            EXPECT_TRUE(t.s.prompting()) << c.program << " before " << answer;
            // A failed answer is written to the history instead of ending the loop, so it shows up
            // as an unexpected line in the comparison below.
            if (auto r = t.s.typed(answer); !r) t.s.echo("failed: " + r.error().text());
        }
        EXPECT_EQ(t.since(), c.echoed) << c.program;
        // The last answer must also finish the program; a session left busy would mean it is still
        // waiting for something.
        EXPECT_FALSE(t.s.lisp_state->busy) << c.program;
    }
}

// The INITGET bits are added up: 1 refuses an empty answer, 2 refuses zero and 4 a negative
// number, so 6 refuses both 0 and -3. Bit 128 returns other text as a string, but 99999 is still
// read as a number and refused for its range. A number too large for 32 bits, such as 2147483648,
// gets the message for a non-integer instead of the range message. Keywords match by abbreviation,
// and with a leading underscore.
TEST(LispInput, NumbersAndTheInitgetBits) {
    const Asked cases[] = {
        {"(progn (initget 1) (getint))", {"", "5"}, {"Requires an integer value.", "5"}},
        {"(getint)", {""}, {"nil"}},
        {"(progn (initget 6) (getint))",
         {"0", "-3", "40000", "12.5", "7"},
         {"Value must be nonzero.", "Value must be positive.",
          "Value must be between -32768 and 32767.", "Requires an integer value.", "7"}},
        {"(progn (initget 128) (getint))", {"abc"}, {"\"abc\""}},
        {"(progn (initget 128) (getint))",
         {"99999", "+12"},
         {"Value must be between -32768 and 32767.", "12"}},
        {"(getint)", {"2147483648", "-32768"}, {"Requires an integer value.", "-32768"}},
        {"(progn (initget \"Yes No\") (getint))", {"y"}, {"\"Yes\""}},
        {"(progn (initget \"Yes No\") (getint))", {"_No"}, {"\"No\""}},
        {"(getreal)", {"abc", "1e3"}, {"Requires numeric value.", "1000.0"}},
        {"(progn (initget 1) (getreal))", {"", "-2.5"}, {"Requires numeric value.", "-2.5"}},
        {"(getreal)", {"1,2", "inf", "0.5"},
         {"Requires numeric value.", "Requires numeric value.", "0.5"}},
    };
    expect_asked(cases);
}

// The first GETINT uses up the bit, so Enter is refused there. The second one, in the same session
// and without a new INITGET, takes Enter as nil.
TEST(LispInput, AnInitgetAppliesToOneRequestOnly) {
    LispSession t;
    t.type({"(initget 1)", "(getint)"});
    t.mark = t.s.history.size();
    ASSERT_TRUE(t.s.typed("").ok());
    ASSERT_TRUE(t.s.typed("3").ok());
    EXPECT_EQ(t.since(), (Lines{"Requires an integer value.", "3"}));
    t.type({"(getint)"});
    ASSERT_TRUE(t.s.typed("").ok());
    EXPECT_EQ(t.since(), (Lines{"nil"}));
}

// A distance or angle can be typed as a number or shown with two points; a base point in the call
// replaces the first one. From (0 0 4) to 3,0 the distance is the root of 9 + 16, so 5.0; bit 64
// leaves out the height and gives 3.0. Angles come back in radians and not negative: straight down
// is 4.71239, not -1.5708, and a typed 90 means degrees. After a refused second point the base is
// kept, so 1,2 is measured from (1 1).
TEST(LispInput, PointsDistancesAndAngles) {
    const Asked cases[] = {
        {"(getpoint)", {"2,3"}, {"(2.0 3.0 0.0)"}},
        {"(getpoint)", {"abc", ""}, {"Invalid point.", "nil"}},
        {"(getcorner (quote (0 0)) \"Other corner: \")", {"4,5"}, {"(4.0 5.0 0.0)"}},
        {"(getdist)", {"0,0", "3,4"}, {"5.0"}},
        {"(getdist (quote (0 0 4)))", {"3,0"}, {"5.0"}},
        {"(progn (initget 64) (getdist (quote (0 0 4))))", {"3,0"}, {"3.0"}},
        {"(getdist)", {"abc", "2.5"}, {"Requires numeric distance or two points.", "2.5"}},
        {"(progn (initget 2) (getdist (quote (1 1))))", {"1,1", "1,2"},
         {"Value must be nonzero.", "1.0"}},
        {"(getangle)", {"0,0", "0,1"}, {"1.5708"}},
        {"(getangle)", {"0,0", "0,-1"}, {"4.71239"}},
        {"(getorient)", {"0,0", "0,1"}, {"1.5708"}},
        {"(getangle)", {"90"}, {"1.5708"}},
        {"(getangle)", {"abc", "0"}, {"Requires valid numeric angle or second point.", "0.0"}},
    };
    expect_asked(cases);
    // Measured from ANGBASE for GETANGLE only.
    const Asked turned[] = {
        {"(getangle)", {"0,0", "0,1"}, {"0.0"}},
        {"(getorient)", {"0,0", "0,1"}, {"1.5708"}},
    };
    // The direction to 0,1 is 90 degrees. With ANGBASE at 90 GETANGLE reports 90 - 90 = 0, while
    // GETORIENT still gives 1.5708.
    expect_asked(turned, 90.0);
}

// Without the T argument GETSTRING ends at the first blank, so "hello world" gives "hello". It
// takes "1,1" as plain text, where GETKWORD refuses it. GETKWORD ignores case and returns the
// keyword as INITGET spelled it: r gives "Right" and LEFT gives "Left".
TEST(LispInput, StringsAndKeywords) {
    const Asked cases[] = {
        {"(getstring)", {"hello world"}, {"\"hello\""}},
        {"(getstring t)", {"hello world"}, {"\"hello world\""}},
        {"(getstring t \"Name: \")", {""}, {"\"\""}},
        {"(progn (initget \"Left Right\") (getkword))", {"x", "r"},
         {"Invalid option keyword.", "\"Right\""}},
        {"(progn (initget 1 \"Left Right\") (getkword))", {"", "LEFT"},
         {"Invalid option keyword.", "\"Left\""}},
        {"(getkword)", {"1,1", ""}, {"Invalid option keyword.", "nil"}},
        {"(getstring)", {"1,1"}, {"\"1,1\""}},
    };
    expect_asked(cases);
}

// A pick that hits nothing must not end the request: 50,50 is far from the line and only adds a
// message, then 5,0 lies on it and gives the entity together with the picked point.
TEST(LispInput, EntselPicksTheNearestEntity) {
    for (const char* fn : {"(entsel)", "(nentsel \"Pick: \")"}) {
        LispSession t;
        t.type({"line 0,0 10,0 "});
        // The drawing holds only the line just typed, so the first handle in model space is the
        // one that should be picked. Its printed form is taken from the session because the handle
        // isn't fixed here.
        const std::string handle = [&] {
            const auto& space = *t.s.docs[t.s.current].drawing->space(zendral_model::Space::model());
            return lisp::to_text(lisp::Value(lisp::Ename{space.handles().front()}), true);
        }();
        t.type({fn});
        t.mark = t.s.history.size();
        ASSERT_TRUE(t.s.typed("50,50").ok());
        ASSERT_TRUE(t.s.typed("5,0").ok());
        EXPECT_EQ(t.since(), (Lines{"Missed, try again.", "(" + handle + " (5.0 0.0 0.0))"})) << fn;
    }
}

// A bad call must fail at once, without leaving a prompt open. The order of the checks shows too:
// (getpoint 5 nil nil) reports the type of 5 and not the surplus argument, while the same count
// with a valid first argument reports too many arguments.
TEST(LispInput, ArgumentErrorsComeBeforeAnyRequest) {
    const std::pair<const char*, const char*> cases[] = {
        {"(getcorner)", "; error: too few arguments"},
        {"(getcorner 5)", "; error: bad argument type: 2D/3D point: 5"},
        {"(getpoint 5)", "; error: bad argument type: stringp: 5"},
        {"(getpoint (quote (1 a)))", "; error: bad argument type: 2D/3D point: (1 A)"},
        {"(getpoint \"a\" nil (quote (1 2)))", "; error: too many arguments"},
        {"(getpoint 5 nil nil)", "; error: bad argument type: stringp: 5"},
        {"(getreal 1)", "; error: bad argument type: stringp: 1"},
        {"(getreal \"a\" \"b\")", "; error: too many arguments"},
        {"(getstring t 5)", "; error: bad argument type: stringp: 5"},
        {"(getstring 1 2 3)", "; error: too many arguments"},
        {"(initget 1.5)", "; error: bad argument type: stringp: 1.5"},
    };
    for (const auto& [program, error] : cases) {
        LispSession t;
        EXPECT_EQ(t.type({program}), Lines{error}) << program;
        EXPECT_FALSE(t.s.prompting()) << program;
    }
}

TEST(LispInput, PrintedTextShowsAboveThePrompt) {
    LispSession t;
    EXPECT_EQ(t.type({"(progn (princ \"\\nabc\") (getreal \"\\nNumber: \"))"}), (Lines{"abc"}));
    // The line break at the start of the prompt is dropped, as is the one before abc, so neither
    // text begins with an empty line.
    EXPECT_EQ(t.s.prompt_text(), "Number: ");
    ASSERT_TRUE(t.s.typed("2").ok());
    EXPECT_EQ(t.s.history.back(), "2.0");
}

TEST(LispInput, TwoRequestsInOneProgramAndQueuedAnswersOfABatchRun) {
    LispSession t;
    t.type({"(setq p (getpoint) n (getint))"});
    ASSERT_TRUE(t.s.typed("1,2").ok());
    ASSERT_TRUE(t.s.typed("4").ok());
    EXPECT_EQ(t.var("P"), "(1.0 2.0 0.0)");
    EXPECT_EQ(t.var("N"), "4");

    // A batch run takes its queued answers unchecked, then nil.
    auto r = t.s.lisp_eval("(setq a (getint) b (getint))", false, true, {lisp::Value::str("x")});
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r->has_value());
    EXPECT_EQ(t.var("A"), "\"x\"");
    EXPECT_EQ(t.var("B"), "nil");
}

TEST(LispInput, ThePromptOfARequest) {
    struct Case {
        GetRequest request;
        const char* message;
        bool point, number, text;
    };
    // Starts from a default request and lets the caller change only the fields a row is about, so
    // the other fields keep their defaults.
    auto req = [](GetKind kind, auto&& change) {
        GetRequest r;
        r.kind = kind;
        change(r);
        return r;
    };
    auto plain = [](GetRequest&) {};
    // The kind decides what is accepted: distances and angles take a point or a number, integers
    // and reals only a number. Text is added when bit 128 or a keyword list is set. An angle that
    // already has its first point asks for the second.
    const Case cases[] = {
        {req(GetKind::Point, plain), "", true, false, false},
        {req(GetKind::Corner, [](GetRequest& r) { r.message = "Pick: "; }), "Pick: ", true, false,
         false},
        {req(GetKind::Dist, plain), "", true, true, false},
        {req(GetKind::Angle, [](GetRequest& r) { r.first = zendral_geom::Vec3{1, 2, 0}; }),
         "Specify second point: ", true, true, false},
        {req(GetKind::Int, plain), "", false, true, false},
        {req(GetKind::Real, [](GetRequest& r) { r.bits = 128; }), "", false, true, true},
        {req(GetKind::Int, [](GetRequest& r) { r.keywords = {"Yes"}; }), "", false, true, true},
        {req(GetKind::String, plain), "", false, false, true},
        {req(GetKind::Entsel, plain), "Select object: ", true, false, false},
    };
    for (const Case& c : cases) {
        const Prompt p = c.request.prompt();
        EXPECT_EQ(p.message, c.message);
        EXPECT_EQ(p.accept.point, c.point) << c.message;
        EXPECT_EQ(p.accept.number, c.number) << c.message;
        EXPECT_EQ(p.accept.text, c.text) << c.message;
        EXPECT_TRUE(p.accept.enter);
        EXPECT_FALSE(p.accept.select);
        EXPECT_TRUE(p.raw);
    }
    // The rubber band starts at the first point, else the base point.
    GetRequest r = req(GetKind::Dist, [](GetRequest& g) { g.base = zendral_geom::Vec3{3, 4, 0}; });
    EXPECT_EQ(r.prompt().base, (zendral_geom::Vec2{3, 4}));
    // The base stays set while first is added, so the change from 3,4 to 5,6 proves that first has
    // priority. The height is dropped in both.
    r.first = zendral_geom::Vec3{5, 6, 0};
    EXPECT_EQ(r.prompt().base, (zendral_geom::Vec2{5, 6}));
}

} // namespace
