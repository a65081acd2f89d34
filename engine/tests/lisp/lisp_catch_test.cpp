/*
 * Checks how the Lisp machine turns an error raised below vl-catch-all-apply into an error object,
 * and which failures go past that catch point and end the program. Table tests pair program text
 * with the expected printed result; the others keep one environment across several runs and read
 * variables back, so a binding left behind by an aborted call shows up. Where a step budget, a
 * cell limit or a wait matters, the test builds the Machine and Ctx itself and inspects the
 * Outcome variant. Error objects are ordinary cons cells, which is why programs here can also
 * build them by hand.
 */
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "lisp/catch.hpp"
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

// Second argument for Machine::run in the tests below, large enough that a run ends by its own
// outcome and not by this count.
constexpr std::uint64_t kCatchRunUnbounded = std::numeric_limits<std::uint64_t>::max();

TEST(LispCatch, CatchAllApply) {
    // What counts is where the error arises. A lambda given two values for one parameter fails
    // inside the catch point and yields an error object, while a surplus argument to
    // vl-catch-all-apply itself ends the program. Likewise the special form IF is reported as an
    // object, but the number 5 as function is an uncaught error.
    const Case cases[] = {
        {"(vl-catch-all-apply 'car '(5))",
         "(*VL-CATCH-ALL-APPLY-ERROR* . \"bad argument type: consp: 5\")"},
        {"(vl-catch-all-apply '+ '(1 2))", "3"},
        {"(vl-catch-all-apply (lambda (a b) (- a b)) '(5 3))", "2"},
        {"(vl-catch-all-apply '(lambda () 'done) nil)", "DONE"},
        {"(vl-catch-all-apply '(lambda (a) a) '(1 2))",
         "(*VL-CATCH-ALL-APPLY-ERROR* . \"too many arguments\")"},
        {"(vl-catch-all-apply 'if '(t 1))", "(*VL-CATCH-ALL-APPLY-ERROR* . \"bad function: IF\")"},
        // The program goes on after the catch point.
        {"(list (vl-catch-all-apply '(lambda () (undefined-fn)) nil) 'after)",
         "((*VL-CATCH-ALL-APPLY-ERROR* . \"no function definition: UNDEFINED-FN\") AFTER)"},
        // The inner catch point takes the error; the outer one sees a value.
        {"(vl-catch-all-apply '(lambda () (list (vl-catch-all-apply 'car '(1)) 2)) nil)",
         "((*VL-CATCH-ALL-APPLY-ERROR* . \"bad argument type: consp: 1\") 2)"},
        // Errors of the call itself are not caught.
        {"(vl-catch-all-apply 'undefined-fn nil)", "error: no function definition: UNDEFINED-FN"},
        {"(vl-catch-all-apply '+ 5)", "error: bad argument type: listp: 5"},
        {"(vl-catch-all-apply '+ '(1 . 2))", "error: bad argument type: listp: (1 . 2)"},
        {"(vl-catch-all-apply 5 nil)", "error: bad function: 5"},
        {"(vl-catch-all-apply '+)", "error: too few arguments"},
        {"(vl-catch-all-apply '+ nil nil)", "error: too many arguments"},
        // Deep recursion ends with a catchable error, caught here.
        {"(defun r (n) (if (< 0 n) (r (- n 1)) 0)) (vl-catch-all-apply 'r '(100001))",
         "(*VL-CATCH-ALL-APPLY-ERROR* . \"internal stack limit reached\")"},
    };
    expect_cases(cases);
}

TEST(LispCatch, ErrorObjects) {
    // An object is recognised by its car alone, which must be the tag symbol: a string of the same
    // spelling or a longer symbol name does not count. The message is simply the cdr, so the
    // one-element list holding the tag has the message nil.
    const Case cases[] = {
        {"(vl-catch-all-error-p (vl-catch-all-apply 'car '(5)))", "T"},
        {"(vl-catch-all-error-message (vl-catch-all-apply 'car '(5)))",
         "\"bad argument type: consp: 5\""},
        {"(vl-catch-all-error-p 3)", "nil"},
        {"(vl-catch-all-error-p nil)", "nil"},
        {"(vl-catch-all-error-p '(*vl-catch-all-apply-error-x* . \"m\"))", "nil"},
        {"(vl-catch-all-error-p '(\"*VL-CATCH-ALL-APPLY-ERROR*\" . \"m\"))", "nil"},
        // A hand-built object is an error object too, whatever its cdr.
        {"(vl-catch-all-error-p (cons '*vl-catch-all-apply-error* 7))", "T"},
        {"(vl-catch-all-error-message (cons '*vl-catch-all-apply-error* 7))", "7"},
        {"(vl-catch-all-error-p '(*vl-catch-all-apply-error*))", "T"},
        {"(vl-catch-all-error-message '(*vl-catch-all-apply-error*))", "nil"},
        {"(vl-catch-all-error-message 5)",
         "error: bad argument type: vl-catch-all-apply-error-p: 5"},
        {"(vl-catch-all-error-message '(a . \"m\"))",
         "error: bad argument type: vl-catch-all-apply-error-p: (A . \"m\")"},
        {"(vl-catch-all-error-p)", "error: too few arguments"},
        {"(vl-catch-all-error-p 1 2)", "error: too many arguments"},
        {"(vl-catch-all-error-message)", "error: too few arguments"},
        {"(car (vl-catch-all-apply 'car '(5)))", "*VL-CATCH-ALL-APPLY-ERROR*"},
    };
    expect_cases(cases);
}

TEST(LispCatch, ExitAndQuitEndTheProgramThroughCatchPoints) {
    // Arguments to exit and quit change nothing, not even as an arity error. In the last program
    // neither the 1 after (quit) nor the final 'after is reached.
    for (const char* program :
         {"(exit)", "(quit)", "(exit 1 2)", "(quit 'a \"b\")", "(vl-catch-all-apply 'exit nil)",
          "(vl-catch-all-apply '(lambda () (quit) 1) nil) 'after"}) {
        Env env = test_env();
        Outcome out = run_text(env, program);
        // ASSERT, because std::get on the next line would throw for another alternative.
        ASSERT_TRUE(std::holds_alternative<outcome::Failed>(out)) << program;
        EXPECT_EQ(std::get<outcome::Failed>(out).error, LispError::fatal("quit / exit abort"))
            << program;
    }
}

TEST(LispCatch, BindingsAreRestoredAtTheCatchPoint) {
    Env env = test_env();
    // setq returns the last value it assigned, hence 2.
    ASSERT_EQ(eval_text(env, "(setq x 'outer a 1 b 2)"), "2");
    // foreach has bound x to 1 when (car 1) fails, so the loop never gets to restore x in the
    // normal way; unwinding to the catch point has to do it.
    EXPECT_EQ(eval_text(env, "(vl-catch-all-apply '(lambda () (foreach x '(1 2) (car x))) nil)"),
              "(*VL-CATCH-ALL-APPLY-ERROR* . \"bad argument type: consp: 1\")");
    EXPECT_EQ(var(env, "X"), "OUTER");

    // Bindings of calls below the catch point come back; those outside it stay.
    EXPECT_EQ(eval_text(env, "(defun inner (b) (car b)) (defun outer (a / b) (setq b 9) "
                             "(list (vl-catch-all-apply 'inner '(5)) a b)) (outer 3)"),
              "((*VL-CATCH-ALL-APPLY-ERROR* . \"bad argument type: consp: 5\") 3 9)");
    // While outer runs, a is 3 and its local b is 9; inner binds b to 5 and fails, and the
    // unwinding removes that one binding, so the list still sees 3 and 9. Once outer has returned,
    // the global values 1 and 2 show again.
    EXPECT_EQ(var(env, "A"), "1");
    EXPECT_EQ(var(env, "B"), "2");
}

// An error that comes back from a synchronous call made below the catch point
// is caught like any other; the nested call's bindings are restored.
TEST(LispCatch, ErrorsFromSynchronousCallsAreCaught) {
    // The failing code runs in a nested call: the comparison function of vl-sort, or a function
    // handed to sync. Parking is refused there, and that refusal is itself an ordinary, catchable
    // error.
    const Case cases[] = {
        {"(vl-catch-all-apply 'vl-sort (list '(2 1) '(lambda (a b) (car a))))",
         "(*VL-CATCH-ALL-APPLY-ERROR* . \"bad argument type: consp: 1\")"},
        {"(vl-catch-all-apply 'sync (list '(lambda (a) (park)) 1))",
         "(*VL-CATCH-ALL-APPLY-ERROR* . \"this function can't ask for input here\")"},
        {"(vl-catch-all-apply '(lambda () (sync '(lambda () (undefined-fn))))  nil)",
         "(*VL-CATCH-ALL-APPLY-ERROR* . \"no function definition: UNDEFINED-FN\")"},
        // A catch point inside a synchronous call serves that call only.
        {"(sync '(lambda () (list (vl-catch-all-apply 'car '(1)) 'in)))",
         "((*VL-CATCH-ALL-APPLY-ERROR* . \"bad argument type: consp: 1\") IN)"},
    };
    expect_cases(cases);

    Env env = test_env();
    ASSERT_EQ(eval_text(env, "(setq a 'outer)"), "OUTER");
    EXPECT_EQ(eval_text(env, "(vl-catch-all-error-p (vl-catch-all-apply 'vl-sort "
                             "(list '(2 1) '(lambda (a b) (car b)))))"),
              "T");
    // The comparison function's parameters were a and b. A gets its earlier value back, and B,
    // which had none, reads as nil again.
    EXPECT_EQ(var(env, "A"), "OUTER");
    EXPECT_EQ(var(env, "B"), "nil");

    // A synchronous call stopped after its step budget is not caught.
    Machine m = machine_for("(vl-catch-all-apply 'sync (list '(lambda (a) (while t)) 1)) 'after");
    // The 5'000 is the step budget that the expected message reports. The run itself is unbounded,
    // so the endless while loop can be stopped only by this budget.
    Ctx ctx{nullptr, &env, 0, 5'000};
    Outcome out = m.run(ctx, kCatchRunUnbounded);
    ASSERT_TRUE(std::holds_alternative<outcome::Failed>(out)) << outcome_text(out);
    EXPECT_EQ(std::get<outcome::Failed>(out).error,
              LispError::fatal("routine stopped after 5000 steps"));
    // The lambda had bound a to 1, so bindings are undone for a fatal error too, though nothing
    // catches it.
    EXPECT_EQ(var(env, "A"), "OUTER");
}

TEST(LispCatch, UncatchableErrorsPassThrough) {
    Env env = test_env();
    // f is defined before the limit is lowered, so that its definition cannot be what runs out of
    // cells.
    ASSERT_EQ(
        eval_text(env, "(setq b 1) (defun f (b) (list 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16))"),
        "F");
    Machine m = machine_for("(vl-catch-all-apply 'f '(2))");
    Ctx ctx{nullptr, &env};
    // Running frees the few cells of the program text; the list made inside
    // the catch point is well past the limit.
    const std::uint64_t saved = cell_limit();
    // Leaves room for two more cells, while the list made by f needs sixteen.
    set_cell_limit(live_cells() + 2);
    Outcome out = m.run(ctx, kCatchRunUnbounded);
    // Put back before the first ASSERT, which returns from the test on failure and would leave the
    // low limit in force for later tests.
    set_cell_limit(saved);
    ASSERT_TRUE(std::holds_alternative<outcome::Failed>(out)) << outcome_text(out);
    EXPECT_EQ(std::get<outcome::Failed>(out).error,
              LispError::fatal("out of memory: too many list cells"));
    // f had bound b to 2 when memory ran out.
    EXPECT_EQ(var(env, "B"), "1");
}

// The function runs in the machine, so it may wait for input; the catch point
// stays in place across the wait.
TEST(LispCatch, CatchPointLastsAcrossAWait) {
    Env env = test_env();
    Machine m = machine_for("(list (vl-catch-all-apply '(lambda () (car (park))) nil) 'after)");
    Ctx ctx{nullptr, &env};
    Outcome first = m.run(ctx, kCatchRunUnbounded);
    ASSERT_TRUE(std::holds_alternative<outcome::Parked>(first)) << outcome_text(first);
    // Resumes the machine as if (park) had returned 4. The following (car 4) then fails after the
    // wait, and AFTER in the result shows that the program went on from the catch point.
    m.state = state::Return{Value::integer(4)};
    EXPECT_EQ(outcome_text(m.run(ctx, kCatchRunUnbounded)),
              "((*VL-CATCH-ALL-APPLY-ERROR* . \"bad argument type: consp: 4\") AFTER)");
}

TEST(LispCatch, ErrorObjectIsOneNewCell) {
    const std::uint64_t before = live_cells();
    const Value object = catch_all_error("divide by zero");
    // The object is still held, so its cell is counted; the message string adds none to the count.
    EXPECT_EQ(live_cells(), before + 1);
    auto message = catch_all_message(object);
    ASSERT_TRUE(message.has_value());
    ASSERT_EQ(message->kind(), Kind::Str);
    EXPECT_EQ(message->get<Str>()->view(), "divide by zero");
    // The bare tag symbol is not a cons, so it has no message to give.
    EXPECT_FALSE(catch_all_message(Value::sym(kCatchAllTag)).has_value());
}

} // namespace
