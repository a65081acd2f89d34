#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "lisp_eval_fixture.hpp"

namespace {

using namespace zendral_engine::lisp;
using lisp_test::Case;
using lisp_test::eval_text;
using lisp_test::expect_cases;
using lisp_test::machine_for;
using lisp_test::outcome_text;
using lisp_test::run_text;
using lisp_test::test_env;
using lisp_test::var;

constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

bool parked_on_slice(const Outcome& out) {
    auto* parked = std::get_if<outcome::Parked>(&out);
    return parked && std::holds_alternative<need::Slice>(parked->need);
}
bool parked_on_command(const Outcome& out) {
    auto* parked = std::get_if<outcome::Parked>(&out);
    return parked && std::holds_alternative<need::Command>(parked->need);
}

TEST(LispEval, FormsAndFunctionPosition) {
    const Case cases[] = {
        {"", "nil"},
        {"1 \"s\" 2.5", "2.5"},
        {"(setq ABC 1) abc", "1"},
        {"unbound-symbol", "nil"},
        {"((lambda (a) (+ a a)) 21)", "42"},
        {"(setq q quote) (q x)", "X"},
        {"((if t + -) 5 3)", "8"},
        // A head evaluating to a symbol is not looked up again.
        {"((quote eval) 1)", "error: bad function: EVAL"},
        {"(foo (setq z 1))", "error: no function definition: FOO"},
        {"(setq x 5) (x (setq z 1))", "error: bad function: 5"},
        {"(\"abc\" (setq z 1))", "error: bad function: \"abc\""},
        {"(nil (setq z 1))", "error: bad function: nil"},
        {"(2.5)", "error: bad function: 2.5"},
        // Arguments left to right, a dotted tail ignored.
        {"(list (setq a 1) (setq a (+ a 1)) a)", "(1 2 2)"},
        {"(defun f (a b) a) (f 1)", "error: too few arguments"},
        {"(defun f (a b) a) (f 1 2 3)", "error: too many arguments"},
        {"(defun f (a b) a) (f 1 2 . 3)", "1"},
        {"(defun f () 'done) (f . 5)", "DONE"},
        {"(defun f ()) (f)", "nil"},
        {"(defun f (/ x) x) (setq x 5) (f)", "nil"},
        {"(setq a 1) (defun g () a) (defun h (a) (g)) (list (h 2) (g))", "(2 1)"},
        {"(defun f (a a) a) (setq a 0) (list (f 1 2) a)", "(2 0)"},
    };
    expect_cases(cases);
}

TEST(LispEval, EachCallGetsOnlyItsOwnArguments) {
    // Calls of different lengths, nested, one after the other and in loops,
    // built-in and user-defined, and calls left half-done by a caught error.
    const Case cases[] = {
        {"(list (list 1 2 3) (list) (list 4) (+ 1 2 3 4))", "((1 2 3) nil (4) 10)"},
        {"(list (list (list 1 (list 2 3)) 4) (list 5))", "(((1 (2 3)) 4) (5))"},
        {"(defun f (a b c) (list c b a)) (list (f 1 2 3) (list) (f 4 5 (+ 6)) (list 9))",
         "((3 2 1) nil (6 5 4) (9))"},
        {"(setq r nil) (foreach n '(3 1 2) (setq r (cons (list n (+ n n n) (list)) r))) r",
         "((2 6 nil) (1 3 nil) (3 9 nil))"},
        {"(list (vl-catch-all-error-p (vl-catch-all-apply '(lambda () (list 1 2 (car 5))) nil)) "
         "(list 7))",
         "(T (7))"},
        {"(mapcar '(lambda (x) (list x (1- x))) '(1 2 3))", "((1 0) (2 1) (3 2))"},
    };
    expect_cases(cases);
}

TEST(LispEval, ArgumentsAreNotEvaluatedForABadFunction) {
    for (const char* program :
         {"(foo (setq z 1))", "(setq x 5) (x (setq z 1))", "(nil (setq z 1))"}) {
        Env env = test_env();
        ASSERT_NE(eval_text(env, program).find("error:"), std::string::npos) << program;
        EXPECT_EQ(var(env, "Z"), "nil") << program;
    }
}

TEST(LispEval, BindingsAreRestoredOnReturnAndOnErrors) {
    Env env = test_env();
    EXPECT_EQ(eval_text(env, "(setq b 7) (defun f (a / b) (setq b a) b) (f 3)"), "3");
    EXPECT_EQ(var(env, "B"), "7");
    EXPECT_EQ(var(env, "A"), "nil");

    // An error deep inside nested calls restores every level's bindings.
    EXPECT_EQ(
        eval_text(env,
                  "(setq a 1 b 2) (defun inner (b) (undefined-fn)) (defun outer (a / b) (setq b 9) "
                  "(inner 5))"),
        "OUTER");
    EXPECT_EQ(eval_text(env, "(outer 3)"), "error: no function definition: UNDEFINED-FN");
    EXPECT_EQ(var(env, "A"), "1");
    EXPECT_EQ(var(env, "B"), "2");

    // DEFUN of a parameter's name lasts only for the call.
    EXPECT_EQ(eval_text(env, "(defun k (g) (defun g () 1) (g)) (list (k 0) g)"), "(1 nil)");
}

TEST(LispEval, DeepRecursionStopsAtTheFrameLimit) {
    Env env = test_env();
    ASSERT_EQ(eval_text(env, "(defun r (n) (if (< 0 n) (r (- n 1)) 0))"), "R");
    EXPECT_EQ(eval_text(env, "(r 1000)"), "0");
    // Each level of R takes at least one frame, so one level more than the
    // limit allows is enough to reach it.
    const std::string past_limit = std::to_string(kFrameLimit + 1);
    EXPECT_EQ(eval_text(env, "(setq n 'outer) (r " + past_limit + ")"),
              "error: internal stack limit reached");
    EXPECT_EQ(var(env, "N"), "OUTER");
    // Tail positions add no frame: a loop through IF and PROGN that runs more
    // turns than the limit has frames stays flat.
    EXPECT_EQ(eval_text(env, "(setq i 0) (while (< i " + past_limit + ") (progn (setq i (+ i 1)))) i"),
              past_limit);
}

TEST(LispEval, StepBudgetSlicesAnEndlessLoop) {
    Env env = test_env();
    Machine m = machine_for("(setq i 0) (while t (setq i (+ i 1)))");
    Ctx ctx{nullptr, &env};
    EXPECT_TRUE(parked_on_slice(m.run(ctx, 0)));
    EXPECT_EQ(m.frames.size(), 1u); // no step taken
    std::string previous = var(env, "I");
    for (int slice = 0; slice < 5; ++slice) {
        EXPECT_TRUE(parked_on_slice(m.run(ctx, 1000)));
        const std::string now = var(env, "I");
        EXPECT_NE(now, previous) << "slice " << slice;
        previous = now;
    }
    EXPECT_FALSE(m.need.has_value());
    // Exact slices: a program of known length finishes once the budget covers it.
    Machine small = machine_for("(setq x 1)");
    Ctx small_ctx{nullptr, &env};
    int slices = 0;
    Outcome out = small.run(small_ctx, 1);
    while (parked_on_slice(out) && slices < 100) {
        ++slices;
        out = small.run(small_ctx, 1);
    }
    EXPECT_EQ(outcome_text(out), "1");
    EXPECT_GT(slices, 1);
}

TEST(LispEval, ParkedProgramsResumeWithTheAnswer) {
    Env env = test_env();
    Machine m = machine_for("(list (park) (+ 1 (park)))");
    Ctx ctx{nullptr, &env};
    ASSERT_TRUE(parked_on_command(m.run(ctx, kUnbounded)));
    m.state = state::Return{Value::integer(10)};
    ASSERT_TRUE(parked_on_command(m.run(ctx, kUnbounded)));
    m.state = state::Return{Value::integer(20)};
    EXPECT_EQ(outcome_text(m.run(ctx, kUnbounded)), "(10 21)");

    // A built-in that parks and asks to be called again runs a second time.
    Machine again = machine_for("(list (once) 1)");
    ASSERT_TRUE(parked_on_command(again.run(ctx, kUnbounded)));
    EXPECT_EQ(outcome_text(again.run(ctx, kUnbounded)), "(7 1)");

    // Mapping through the machine: every call may park.
    Machine mapped = machine_for("(tmap (lambda (x y) (list x (park))) '(1 2 3) '(a b))");
    ASSERT_TRUE(parked_on_command(mapped.run(ctx, kUnbounded)));
    mapped.state = state::Return{Value::sym("P")};
    ASSERT_TRUE(parked_on_command(mapped.run(ctx, kUnbounded)));
    mapped.state = state::Return{Value::sym("Q")};
    EXPECT_EQ(outcome_text(mapped.run(ctx, kUnbounded)), "((1 P) (2 Q))");
    const Case maps[] = {
        {"(tmap (lambda (x y) (list y x)) '(1 2 3) '(a b))", "((A 1) (B 2))"},
        {"(tmap '+ '(1 2) nil)", "nil"},
        {"(tmap 'if '(1))", "error: bad function: IF"},
    };
    expect_cases(maps);
}

TEST(LispEval, AbandoningARunRestoresItsBindings) {
    Env env = test_env();
    ASSERT_EQ(
        eval_text(env, "(setq x 9 a 1) (defun f (a / l) (setq l 2) (foreach x '(1 2) (park)))"),
        "F");
    Machine m = machine_for("(f 5)");
    Ctx ctx{nullptr, &env};
    ASSERT_TRUE(parked_on_command(m.run(ctx, kUnbounded)));
    EXPECT_EQ(var(env, "A"), "5");
    EXPECT_EQ(var(env, "X"), "1");
    EXPECT_EQ(var(env, "L"), "2");
    m.abandon(env);
    EXPECT_TRUE(m.frames.empty());
    EXPECT_FALSE(m.need.has_value());
    EXPECT_EQ(var(env, "A"), "1");
    EXPECT_EQ(var(env, "X"), "9");
    EXPECT_EQ(var(env, "L"), "nil");

    // So does ending a run in the middle of a slice.
    Machine looping = machine_for("(defun spin (a) (while t)) (spin 2)");
    ASSERT_TRUE(parked_on_slice(looping.run(ctx, 500)));
    EXPECT_EQ(var(env, "A"), "2");
    looping.abandon(env);
    EXPECT_EQ(var(env, "A"), "1");
}

TEST(LispEval, SynchronousCalls) {
    const Case cases[] = {
        {"(sync (lambda (a) (list a)) 1)", "(1)"},
        {"(sync '+ 1 2)", "3"},
        {"(sync 'if t 1)", "error: bad function: IF"},
        {"(setq a 5) (list (sync (lambda (a) (park)) 1) a)",
         "error: this function can't ask for input here"},
        {"(defun d () (sync 'd)) (d)", "error: internal stack limit reached"},
        {"(sync (lambda (a) (undefined)) 1)", "error: no function definition: UNDEFINED"},
    };
    expect_cases(cases);

    // A call that asks for input or never ends is unwound: its bindings are back.
    Env env = test_env();
    ASSERT_EQ(eval_text(env, "(setq a 5)"), "5");
    EXPECT_EQ(eval_text(env, "(sync (lambda (a) (park)) 1)"),
              "error: this function can't ask for input here");
    EXPECT_EQ(var(env, "A"), "5");

    Machine m = machine_for("(sync (lambda (a) (while t)) 1)");
    Ctx ctx{nullptr, &env, 0, 10'000};
    Outcome out = m.run(ctx, kUnbounded);
    ASSERT_TRUE(std::holds_alternative<outcome::Failed>(out));
    EXPECT_EQ(std::get<outcome::Failed>(out).error,
              LispError::fatal("routine stopped after 10000 steps"));
    EXPECT_EQ(var(env, "A"), "5");
}

TEST(LispEval, MemoryLimits) {
    Env env = test_env();
    const TextBudget saved_text = string_bytes();
    set_string_bytes({0, kDefaultTextLimit});
    auto too_long = run_text(env, "(mkstr 8388609)");
    ASSERT_TRUE(std::holds_alternative<outcome::Failed>(too_long));
    EXPECT_EQ(std::get<outcome::Failed>(too_long).error,
              LispError::fatal(std::string(kStringTooLong)));
    EXPECT_EQ(eval_text(env, "(setq s (mkstr 8388608)) nil"), "nil");
    EXPECT_EQ(string_bytes().used, 8388608u);
    // A string the built-in did not make is not charged again.
    EXPECT_EQ(eval_text(env, "(same s) nil"), "nil");
    EXPECT_EQ(string_bytes().used, 8388608u);
    set_string_bytes({0, 4});
    auto over = run_text(env, "(mkstr 5)");
    ASSERT_TRUE(std::holds_alternative<outcome::Failed>(over));
    EXPECT_EQ(std::get<outcome::Failed>(over).error, LispError::fatal(std::string(kTooMuchText)));
    set_string_bytes(saved_text);

    const std::uint64_t saved_cells = cell_limit();
    ASSERT_EQ(eval_text(env, "(setq b 1) (defun f (b) (list 1 2 3 4 5 6))"), "F");
    set_cell_limit(live_cells() + 2);
    auto cells = run_text(env, "(f 2)");
    set_cell_limit(saved_cells);
    ASSERT_TRUE(std::holds_alternative<outcome::Failed>(cells));
    EXPECT_EQ(std::get<outcome::Failed>(cells).error, LispError::fatal(std::string(kTooManyCells)));
    EXPECT_EQ(var(env, "B"), "1");
}

// A step that runs a built-in over a long list or text counts the work it
// does: one slice of a loop that calls it again and again gets through only
// as many calls as the slice has room for, however few steps a call takes.
// The cheap call beside them shows what the loop does when nothing is
// counted.
TEST(LispEval, CostlyBuiltInsCountTheWorkTheyDo) {
    Env env = test_env();
    const TextBudget saved_text = string_bytes();
    set_string_bytes({0, kDefaultTextLimit});
    // A list of 5,000 elements and its copy, 2,000 short strings, and a
    // text of 65,536 bytes. The work is counted in proportion to the size,
    // so these sizes and a budget to match show an uncounted call as well as
    // larger ones would, in a quarter of the time.
    ASSERT_EQ(eval_text(env, "(setq l nil) (repeat 5000 (setq l (cons 1 l))) "
                             "(setq l2 (reverse l)) "
                             "(setq sl nil) (repeat 2000 (setq sl (cons \"ab\" sl))) "
                             "(setq s \"x\") (repeat 16 (setq s (strcat s s))) (strlen s)"),
              "65536");
    struct Costly {
        const char* call;
        bool cheap;
    };
    const Costly cases[] = {
        {"(car l)", true},
        {"(reverse l)", false},
        {"(append l l)", false},
        {"(length l)", false},
        {"(nth 4999 l)", false},
        {"(last l)", false},
        {"(member 2 l)", false},
        {"(assoc 2 l)", false},
        {"(equal l l2)", false},
        {"(subst 2 3 l)", false},
        {"(vl-remove 5 l)", false},
        {"(vl-position 2 l)", false},
        {"(vl-sort l '<)", false},
        {"(vl-remove-if 'null l)", false},
        {"(apply 'max l)", false},
        {"(mapcar 'list l)", false},
        {"(acad_strlsort sl)", false},
        {"(strlen s)", false},
        {"(strcase s)", false},
        {"(strcat s s)", false},
        {"(substr s 65000 10)", false},
        {"(vl-string-search \"y\" s)", false},
        {"(vl-string-subst \"y\" \"z\" s)", false},
        {"(vl-string-translate \"x\" \"y\" s)", false},
        {"(vl-string-trim \"z\" s)", false},
        {"(wcmatch s \"*y\")", false},
    };
    constexpr std::uint64_t kBudget = 100'000;
    for (const Costly& c : cases) {
        Machine m = machine_for(std::string("(setq k 0) (while t (setq k (1+ k)) ") + c.call + ")");
        Ctx ctx{nullptr, &env};
        const Outcome out = m.run(ctx, kBudget);
        ASSERT_TRUE(parked_on_slice(out)) << c.call << ": " << outcome_text(out);
        const Value turns = lookup(env, Sym::make("K"));
        const Int* k = turns.get<Int>();
        ASSERT_NE(k, nullptr) << c.call;
        // A call over 5,000 elements or 65,536 bytes is worth at least
        // 1,024 steps; a call of car a handful.
        if (c.cheap)
            EXPECT_GT(k->value, 2'500) << c.call;
        else
            EXPECT_LE(k->value, 100) << c.call;
        EXPECT_GE(m.steps_used, kBudget) << c.call;
        m.abandon(env);
    }
    set_string_bytes(saved_text);
}

} // namespace
