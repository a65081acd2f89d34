/*
 * Checks the special forms of the Lisp evaluator, those that decide for themselves which arguments
 * to evaluate and when. Most tests are tables of programs with the text of the result or error.
 * Where the effect on variables or definitions matters, a test keeps one Env over several programs
 * and looks at it afterwards, above all after an error.
 */
#include <gtest/gtest.h>
#include <string>

#include "lisp_eval_fixture.hpp"

namespace {

using namespace zendral_engine::lisp;
using lisp_test::Case;
using lisp_test::eval_text;
using lisp_test::expect_cases;
using lisp_test::test_env;
using lisp_test::var;

TEST(LispForms, QuoteFunctionAndLambda) {
    // QUOTE takes its first argument and ignores the rest. The parameter list is checked when
    // LAMBDA or FUNCTION is evaluated, not at the first call, so a bad list fails without any
    // call. In (/ / a) the first slash starts the locals and the second is skipped, so A is a
    // local that starts as nil, even when a global A is 4.
    const Case cases[] = {
        {"(quote)", "nil"},
        {"(quote a b)", "A"},
        {"'(1 (setq z 2))", "(1 (SETQ Z 2))"},
        {"(function eval)", "EVAL"},
        {"(function (lambda (x) x))", "#<USUBR -lambda->"},
        {"((function (lambda (x) (+ x 1))) 4)", "5"},
        {"(function (lambda x))", "error: bad argument type: listp: X"},
        {"(lambda (x / ) x)", "#<USUBR -lambda->"},
        {"((lambda (x / ) x) 3)", "3"},
        {"((lambda (/ / a) a))", "nil"},
        {"(setq a 4) ((lambda (/ / a) a))", "nil"},
        {"(lambda 5)", "error: bad argument type: listp: 5"},
        {"(lambda (a . b))", "error: bad argument type: listp: (A . B)"},
        {"(lambda (a \"b\"))", "error: bad argument type: symbolp: \"b\""},
        {"(progn)", "nil"},
        {"(progn 1 2 3)", "3"},
    };
    expect_cases(cases);

    Env env = test_env();
    // Looks into the function object, since the printed form doesn't show the parameters. A and B
    // come before the first slash; C and D are both locals, and the second slash is not stored as
    // a name.
    auto f = lisp_test::run_text(env, "(lambda (a b / c / d) nil)");
    ASSERT_TRUE(std::holds_alternative<outcome::Done>(f));
    const Usubr* u = std::get<outcome::Done>(f).value.get<Usubr>();
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->func->params.size(), 2u);
    EXPECT_EQ(u->func->params[1].name(), "B");
    ASSERT_EQ(u->func->locals.size(), 2u);
    EXPECT_EQ(u->func->locals[1].name(), "D");
    // A lambda carries no name, which is why it prints as -lambda- and not like the F that DEFUN
    // makes.
    EXPECT_FALSE(u->func->name.has_value());
}

TEST(LispForms, Setq) {
    // Pairs are handled one at a time from the left, so B can use the A assigned just before it:
    // 1, then 1 + 1 = 2, then 3. A dotted tail after a complete pair is ignored.
    const Case cases[] = {
        {"(setq)", "error: too few arguments"},
        {"(setq a)", "error: too few arguments"},
        {"(setq 1 2)", "error: bad argument type: symbolp: 1"},
        {"(setq \"a\" 2)", "error: bad argument type: symbolp: \"a\""},
        {"(setq a 1 b a)", "1"},
        {"(setq a 1 b (+ a 1) c (+ b 1)) (list a b c)", "(1 2 3)"},
        {"(setq a 1 . 5)", "1"},
        {"(setq a 1 b 2 . 5)", "2"},
        // A bad later pair fails after the earlier ones are done.
        {"(setq a 1 2 3)", "error: bad argument type: symbolp: 2"},
        {"(setq a 1 b 2 c)", "error: too few arguments"},
        // The failed SETQ is gone from the stack: the program goes on past the
        // catch point, and the loop around it still counts.
        {"(setq n 0) (repeat 3 (vl-catch-all-apply '(lambda () (setq n (1+ n) 2 3)) nil)) n", "3"},
    };
    expect_cases(cases);

    // Assignments made before the error stay.
    Env env = test_env();
    EXPECT_EQ(eval_text(env, "(setq a 1 b)"), "error: too few arguments");
    EXPECT_EQ(var(env, "A"), "1");
    EXPECT_EQ(eval_text(env, "(setq a 1 b a)"), "1");
    EXPECT_EQ(var(env, "B"), "1");
    EXPECT_EQ(eval_text(env, "(setq a 5 b 6 7 8)"), "error: bad argument type: symbolp: 7");
    EXPECT_EQ(var(env, "A"), "5");
    EXPECT_EQ(var(env, "B"), "6");
}

TEST(LispForms, IfAndCond) {
    // Nil alone counts as false, so 0 takes the first branch. The branch or clause not chosen is
    // never evaluated, which the calls to UNDEFINED would reveal. A COND clause with a test and no
    // body gives the value of the test, and a clause that is not a list is passed over.
    const Case cases[] = {
        {"(if)", "error: too few arguments"},
        {"(if t)", "error: too few arguments"},
        {"(if t 1 2 3)", "error: too many arguments"},
        {"(if nil 1)", "nil"},
        {"(if 0 1 2)", "1"},
        {"(if nil 1 2)", "2"},
        {"(if t 'a (undefined))", "A"},
        {"(cond)", "nil"},
        {"(cond (nil 1) (5))", "5"},
        {"(cond (t))", "T"},
        {"(cond 7 (t 2))", "2"},
        {"(cond ((+ 1 1) 'a 'b))", "B"},
        {"(cond (nil (undefined)) (t 'ok))", "OK"},
        {"(cond ((undefined) 1))", "error: no function definition: UNDEFINED"},
    };
    expect_cases(cases);
}

TEST(LispForms, Loops) {
    // REPEAT evaluates its count once: N is set to 2 by the count, then goes to 12 and 22, and
    // changing it in the body adds no rounds. Zero, a negative count or no body gives nil, and a
    // real such as 2.0 is refused. SEEN finds the X of the loop that calls it, because variables
    // are bound dynamically.
    const Case cases[] = {
        {"(while nil (foo))", "nil"},
        {"(while)", "nil"},
        {"(setq i 0) (while (< i 3) (setq i (+ i 1)))", "3"},
        {"(setq i 0) (while (< i 3) (setq i (+ i 1)) 'body) ", "BODY"},
        {"(setq n 0) (list (repeat 3 (setq n (+ n 1))) n)", "(3 3)"},
        {"(repeat 0 x)", "nil"},
        {"(repeat -2 x)", "nil"},
        {"(repeat 2)", "nil"},
        {"(setq n 0) (repeat (setq n 2) (setq n (+ n 10)))", "22"},
        {"(repeat 2.0 x)", "error: bad argument type: fixnump: 2.0"},
        {"(repeat \"2\" x)", "error: bad argument type: fixnump: \"2\""},
        {"(foreach x '(1 2 3) x)", "3"},
        {"(foreach x nil x)", "nil"},
        {"(foreach x '(1 nil) x)", "nil"},
        {"(setq acc nil) (foreach x '(1 2 3) (setq acc (list x acc))) acc", "(3 (2 (1 nil)))"},
        {"(foreach x 5 x)", "error: bad argument type: listp: 5"},
        {"(foreach x '(1 . 2) x)", "error: bad argument type: listp: (1 . 2)"},
        {"(foreach 3 '(1) 1)", "error: bad argument type: symbolp: 3"},
        {"(defun seen () x) (foreach x '(1 2) (seen))", "2"},
    };
    expect_cases(cases);
}

// The old value has to come back on each way out of the loop, by a normal end or by an error in
// the body. The same Env is used throughout, so a binding left behind would show up in the next
// check.
TEST(LispForms, ForeachRestoresItsVariable) {
    Env env = test_env();
    EXPECT_EQ(eval_text(env, "(setq x 9) (foreach x '(1 2) x)"), "2");
    EXPECT_EQ(var(env, "X"), "9");
    EXPECT_EQ(eval_text(env, "(foreach x '(1 2) (undefined))"),
              "error: no function definition: UNDEFINED");
    EXPECT_EQ(var(env, "X"), "9");
    // Y had no value before the loop, so it must read as nil again and not keep the last element,
    // 2.
    EXPECT_EQ(eval_text(env, "(foreach y '(1 2) y)"), "2");
    EXPECT_EQ(var(env, "Y"), "nil");
    // Nested loops over the same variable unwind to the outermost binding.
    EXPECT_EQ(eval_text(env, "(foreach x '(1) (foreach x '(2) (undefined)))"),
              "error: no function definition: UNDEFINED");
    EXPECT_EQ(var(env, "X"), "9");
}

TEST(LispForms, AndOr) {
    // The result is T or nil, never the deciding value: (or nil 5) gives T, not 5. Evaluation
    // stops at the first argument that settles the answer, so FOO is reached in the last case
    // alone.
    const Case cases[] = {
        {"(and)", "T"},        {"(or)", "nil"},
        {"(and 1 2)", "T"},    {"(and 1 nil (foo))", "nil"},
        {"(or nil 5)", "T"},   {"(or nil nil)", "nil"},
        {"(or 1 (foo))", "T"}, {"(and 1 (foo))", "error: no function definition: FOO"},
    };
    expect_cases(cases);
}

TEST(LispForms, Defun) {
    // Functions share their names with variables, so F by itself prints the function. A definition
    // also replaces a built-in, even a special form: the built-in IF would reject (if 4) for too
    // few arguments, while the new one returns 4.
    const Case cases[] = {
        {"(defun f (a / b) (list a b))", "F"},
        {"(defun f (a / b) (list a b)) (f 1)", "(1 nil)"},
        {"(defun-q f (a) (+ a 1)) (f 1)", "2"},
        {"(defun 5 ())", "error: bad argument type: symbolp: 5"},
        {"(defun f x)", "error: bad argument type: listp: X"},
        {"(defun f (a 1))", "error: bad argument type: symbolp: 1"},
        {"(defun f (a) a) f", "#<USUBR F>"},
        {"(defun eval (x) 'mine) (eval 1)", "MINE"},
        {"(defun if (x) x) (if 4)", "4"},
        {"(defun f () 1) (defun f () 2) (f)", "2"},
    };
    expect_cases(cases);

    // A failed definition leaves an earlier one in place.
    Env env = test_env();
    // The second parameter list is checked before the name is bound, so the call below still
    // reaches the first F and gives 1.
    EXPECT_EQ(eval_text(env, "(defun f () 1) (defun f (1))"),
              "error: bad argument type: symbolp: 1");
    EXPECT_EQ(eval_text(env, "(f)"), "1");
}

} // namespace
