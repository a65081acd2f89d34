/*
 * Runs Lisp programs as text through the built-ins that take a function, plus the string sort, and
 * compares the printed value or error with an exact expected string. Most checks are table rows
 * that expect_numbers evaluates in a new environment, so a variable set by one row is gone in the
 * next. Where a test must see inside a run, it builds a Machine, drives it with a Ctx and reads
 * the Parked or Failed outcome itself. Those tests keep one Env for several runs, so bindings left
 * by an earlier program are still there later.
 */
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "lisp_eval_fixture.hpp"

namespace {

using namespace zendral_engine::lisp;
using lisp_test::Case;
using lisp_test::eval_text;
using lisp_test::machine_for;
using lisp_test::outcome_text;
using lisp_test::var;

// A new Env per row keeps the rows independent: the function s defined by one VL-SORT row, or an n
// left at 2, can't reach another row. The comparison is on text of any kind, errors included, and
// the program goes into the failure message because all rows fail at the same line.
void expect_numbers(std::span<const Case> cases) {
    for (const Case& c : cases) {
        Env env = lisp_test::test_env();
        EXPECT_EQ(eval_text(env, c.program), c.expected) << c.program;
    }
}

// MAPCAR stops with the shortest list: adding (1 2 3) and (10 20) gives (11 22) and the 3 is
// dropped. If one of the lists is empty the function isn't called at all, which the rows with n
// show, as n stays 0. A dotted list, or a number after a proper list, is an error rather than an
// early end.
TEST(LispHigherOrder, Mapcar) {
    const Case cases[] = {
        {"(mapcar '1+ (list 1 2 3))", "(2 3 4)"},
        {"(mapcar '+ (list 1 2 3) (list 10 20))", "(11 22)"},
        {"(mapcar '(lambda (x) (* x x)) '(1 2 3))", "(1 4 9)"},
        {"(mapcar (lambda (x y) (list y x)) '(1 2) '(a b c))", "((A 1) (B 2))"},
        {"(setq n 0) (list (mapcar '(lambda (x) (setq n 1)) nil) n)", "(nil 0)"},
        {"(setq n 0) (list (mapcar '(lambda (x y) (setq n 1)) '(1) nil) n)", "(nil 0)"},
        {"(mapcar '+ nil (list 1))", "nil"},
        {"(mapcar '1+ (cons 1 2))", "error: bad argument type: listp: (1 . 2)"},
        {"(mapcar '1+ '(1) 5)", "error: bad argument type: listp: 5"},
        {"(mapcar '1+)", "error: too few arguments"},
        {"(mapcar)", "error: too few arguments"},
        {"(mapcar 'undefined-name (list 1))", "error: no function definition: UNDEFINED-NAME"},
        // The function is resolved before the lists are looked at.
        {"(mapcar 5 7)", "error: bad function: 5"},
        {"(mapcar '(lambda (x) (car x)) '((1) 2))", "error: bad argument type: consp: 2"},
    };
    expect_numbers(cases);
}

TEST(LispHigherOrder, MapcarLetsTheFunctionWaitForInput) {
    Env env = lisp_test::test_env();
    Machine m = machine_for("(mapcar '(lambda (x) (list x (park))) '(1 2))");
    Ctx ctx{nullptr, &env};
    // Two elements mean two parks. Each pass runs up to the next (park) and then supplies its
    // value, so P lands beside 1 and Q beside 2.
    for (const char* answer : {"P", "Q"}) {
        Outcome out = m.run(ctx, std::numeric_limits<std::uint64_t>::max());
        ASSERT_TRUE(std::holds_alternative<outcome::Parked>(out)) << outcome_text(out);
        // The answer is handed over by replacing the machine's state: the next run continues as if
        // (park) had just returned this symbol. It has to be in place before that run starts.
        m.state = state::Return{Value::sym(answer)};
    }
    // The third run meets no further (park), so it ends with the finished list instead of a Parked
    // outcome.
    EXPECT_EQ(outcome_text(m.run(ctx, std::numeric_limits<std::uint64_t>::max())), "((1 P) (2 Q))");
    // The same function called synchronously may not wait.
    EXPECT_EQ(eval_text(env, "(vl-some '(lambda (x) (list x (park))) '(1 2))"),
              "error: this function can't ask for input here");
}

// The sort is stable when the order is strict. With < the equal keys of A and C answer nil and the
// left one stays first; with <= they answer T, the right one goes first and C overtakes A. For the
// same reason an order that always answers T reverses (2 1 2 1) into (1 2 1 2), and one that
// always answers nil returns it as it was. The function is looked up before the list is checked,
// so an undefined name wins over the bad list 5.
TEST(LispHigherOrder, VlSort) {
    const Case cases[] = {
        {"(vl-sort (list 3 1 2 1) '<)", "(1 1 2 3)"},
        {"(vl-sort (list 3 1 2) '>)", "(3 2 1)"},
        {"(vl-sort (list 5 4 3 2 1 0 9 8 7 6) (function <))", "(0 1 2 3 4 5 6 7 8 9)"},
        {"(vl-sort nil '<)", "nil"},
        {"(vl-sort '(4) '<)", "(4)"},
        // Duplicates stay, whatever the order answers.
        {"(vl-sort '(2 1 2 1) '(lambda (a b) t))", "(1 2 1 2)"},
        {"(vl-sort '(2 1 2 1) '(lambda (a b) nil))", "(2 1 2 1)"},
        {"(vl-sort '((1 . a) (0 . b) (1 . c)) '(lambda (x y) (< (car x) (car y))))",
         "((0 . B) (1 . A) (1 . C))"},
        {"(vl-sort '((1 . a) (0 . b) (1 . c)) '(lambda (x y) (<= (car x) (car y))))",
         "((0 . B) (1 . C) (1 . A))"},
        {"(vl-sort (list 1) 'undefined-name)", "error: no function definition: UNDEFINED-NAME"},
        {"(vl-sort 5 'undefined-name)", "error: no function definition: UNDEFINED-NAME"},
        {"(vl-sort 5 '<)", "error: bad argument type: listp: 5"},
        {"(vl-sort '(1 . 2) '<)", "error: bad argument type: listp: (1 . 2)"},
        {"(vl-sort '(1 2))", "error: too few arguments"},
        {"(vl-sort '(1 2) '< 3)", "error: too many arguments"},
        {"(vl-sort '(2 1) 'if)", "error: bad function: IF"},
        // A synchronous call inside 32 others is refused.
        {"(defun s (l) (vl-sort l '(lambda (a b) (s (list 2 1))))) (s '(2 1))",
         "error: internal stack limit reached"},
    };
    expect_numbers(cases);
}

// The order gets the right element first, and the merge asks exactly once per
// step while both halves have elements.
TEST(LispHigherOrder, VlSortCallsTheOrderRightElementFirst) {
    Env env = lisp_test::test_env();
    EXPECT_EQ(eval_text(env, "(setq calls nil) (vl-sort '(3 1 2) "
                             "'(lambda (a b) (setq calls (cons (list a b) calls)) (< a b)))"),
              "(1 2 3)");
    // The list is built with CONS, so the newest call stands first. Read backwards: (3 1 2) splits
    // into (3) and (1 2); the right half asks (2 1), gets nil and keeps 1 before 2; the merge with
    // (3) then asks (1 3) and (2 3), both T. After that the right half is empty and 3 follows
    // without a question.
    EXPECT_EQ(var(env, "CALLS"), "((2 3) (1 3) (2 1))");

    // After a failing call no further call is made; the first error is the result.
    EXPECT_EQ(eval_text(env, "(setq n 0) (vl-sort '(3 1 2 4) "
                             "'(lambda (a b) (setq n (+ n 1)) (if (= n 1) (car a) (< a b))))"),
              "error: bad argument type: consp: 1");
    // The first question is about 3 and 1 with 1 as the parameter a, hence the consp error on 1. A
    // count of 1 shows that the remaining merges didn't call the function again.
    EXPECT_EQ(var(env, "N"), "1");
}

TEST(LispHigherOrder, VlSortOrderThatNeverReturnsIsStopped) {
    Env env = lisp_test::test_env();
    ASSERT_EQ(eval_text(env, "(setq a 'outer)"), "OUTER");
    Machine m = machine_for("(vl-sort '(3 1 2) '(lambda (a b) (while t)))");
    // The last member is the step budget. The limit passed to run is the largest possible number,
    // so only this budget can end the endless WHILE.
    Ctx ctx{nullptr, &env, 0, 10'000};
    Outcome out = m.run(ctx, std::numeric_limits<std::uint64_t>::max());
    ASSERT_TRUE(std::holds_alternative<outcome::Failed>(out)) << outcome_text(out);
    EXPECT_EQ(std::get<outcome::Failed>(out).error,
              LispError::fatal("routine stopped after 10000 steps"));
    // The order is cut off inside its body, while A and B are bound as parameters. Those bindings
    // must still be undone: A gets back the OUTER set before the sort, and B, which had no value
    // outside, reads nil.
    EXPECT_EQ(var(env, "A"), "OUTER");
    EXPECT_EQ(var(env, "B"), "nil");

    // The calls of one step share the budget: an order of about a thousand
    // steps a call fits in it once or twice, not a dozen times.
    Machine heavy = machine_for(
        "(setq calls 0) "
        "(vl-sort '(5 4 3 2 1) '(lambda (a b) (setq calls (1+ calls)) (repeat 300 (setq z 1)) (< a b)))");
    // Five elements need several comparisons. If each call got 2,500 steps of its own, all of them
    // would finish and the sort would succeed; with one shared budget it has to fail.
    Ctx pooled{nullptr, &env, 0, 2'500};
    Outcome stopped = heavy.run(pooled, std::numeric_limits<std::uint64_t>::max());
    ASSERT_TRUE(std::holds_alternative<outcome::Failed>(stopped)) << outcome_text(stopped);
    EXPECT_EQ(std::get<outcome::Failed>(stopped).error,
              LispError::fatal("routine stopped after 2500 steps"));
    // The counter goes up before the REPEAT loop, so a call that is cut off counts too: two calls
    // complete and the third is stopped part way.
    EXPECT_EQ(var(env, "CALLS"), "3");

    // An order that asks for input fails and leaves its parameters unbound.
    EXPECT_EQ(eval_text(env, "(setq a nil) (vl-sort '(3 1 2) '(lambda (a b) (park)))"),
              "error: this function can't ask for input here");
    // The program set A to nil first because this Env still held OUTER from above; otherwise a
    // correctly restored A would not read nil.
    EXPECT_EQ(var(env, "A"), "nil");
    EXPECT_EQ(var(env, "B"), "nil");
}

// Strings that differ only in case have equal keys and keep their input order: "A" came before "a"
// and "b" before "B", and so they stay. Equal strings aren't merged, as the two "a" of the second
// row show. A number among the strings is an error naming that item.
TEST(LispHigherOrder, AcadStrlsort) {
    const Case cases[] = {
        {"(acad_strlsort '(\"b\" \"A\" \"a\" \"B\"))", "(\"A\" \"a\" \"b\" \"B\")"},
        {"(acad_strlsort '(\"ab\" \"a\" \"AB\" \"a\"))", "(\"a\" \"a\" \"ab\" \"AB\")"},
        // Full lower case, then UTF-8 bytes: every ASCII letter before Ö.
        {"(acad_strlsort '(\"Öl\" \"z\" \"öa\" \"Zebra\"))", "(\"z\" \"Zebra\" \"öa\" \"Öl\")"},
        // The key of B is b, which sorts after [ although B itself would not.
        {"(acad_strlsort '(\"b\" \"[\" \"B\" \"a\"))", "(\"[\" \"a\" \"b\" \"B\")"},
        {"(acad_strlsort nil)", "nil"},
        {"(acad_strlsort '(\"a\" 1 b))", "error: bad argument type: stringp: 1"},
        {"(acad_strlsort \"a\")", "error: bad argument type: listp: \"a\""},
        {"(acad_strlsort '(\"a\" . \"b\"))", "error: bad argument type: listp: (\"a\" . \"b\")"},
        {"(acad_strlsort)", "error: too few arguments"},
        {"(acad_strlsort nil nil)", "error: too many arguments"},
    };
    expect_numbers(cases);
}

// Unlike MAPCAR, these two accept anything as a list and treat a non-list or a dotted tail as its
// end. With no elements VL-EVERY answers T and VL-SOME nil. VL-SOME returns what the function
// returned, not just T: for (A 3 4) the first non-nil answer is 3 * 10 = 30.
TEST(LispHigherOrder, EverySome) {
    const Case cases[] = {
        {"(vl-every '= (list 1 2) (list 1 2 3))", "T"},
        {"(vl-every '= (list 1 2) (list 1 3))", "nil"},
        {"(vl-every 'numberp nil)", "T"},
        {"(vl-every 'numberp 5)", "T"},
        {"(vl-every 'numberp '(1 2 . x))", "T"},
        {"(vl-every 'numberp '(1 a . 3))", "nil"},
        {"(vl-some 'numberp (list 'a 3))", "T"},
        {"(vl-some '(lambda (x) (if (numberp x) (* x 10))) (list 'a 3 4))", "30"},
        {"(vl-some 'numberp '(a b))", "nil"},
        {"(vl-some 'numberp nil)", "nil"},
        {"(vl-some '> '(1 5) '(2 3))", "T"},
        // Calls stop at the first answer that decides.
        {"(setq n 0) (vl-some '(lambda (x) (setq n (+ n 1)) x) '(nil 7 8)) n", "2"},
        {"(setq n 0) (vl-every '(lambda (x) (setq n (+ n 1)) x) '(1 nil 8)) n", "2"},
        {"(vl-every 'numberp)", "error: too few arguments"},
        {"(vl-some 'undefined-name '(1))", "error: no function definition: UNDEFINED-NAME"},
        {"(vl-every '(lambda (x) (car x)) '((1) 2))", "error: bad argument type: consp: 2"},
    };
    expect_numbers(cases);
}

// VL-MEMBER-IF returns the tail that starts at the first match, and that tail is part of the
// argument itself, as EQ with (cdr l) proves. It reads a non-list as empty, while the two filters
// reject both a non-list and a dotted list. The filters leave their argument unchanged, so l is
// still (1 A) afterwards.
TEST(LispHigherOrder, MemberIfAndFilters) {
    const Case cases[] = {
        {"(vl-member-if 'numberp (list 'a 2 'b))", "(2 B)"},
        {"(setq l (list 'a 2 'b)) (eq (vl-member-if 'numberp l) (cdr l))", "T"},
        {"(vl-member-if 'numberp 7)", "nil"},
        {"(vl-member-if 'numberp '(a . 7))", "nil"},
        {"(vl-member-if 'numberp)", "error: too few arguments"},
        {"(vl-member-if 'numberp nil nil)", "error: too many arguments"},
        {"(vl-member-if '(lambda (x) (car x)) '(nil 1))", "error: bad argument type: consp: 1"},
        {"(vl-remove-if 'numberp (list 1 'a 2))", "(A)"},
        {"(vl-remove-if-not 'numberp (list 1 'a 2))", "(1 2)"},
        {"(vl-remove-if 'numberp nil)", "nil"},
        {"(vl-remove-if 'numberp '(1 2))", "nil"},
        {"(vl-remove-if-not 'numberp '(a))", "nil"},
        {"(vl-remove-if 'numberp 5)", "error: bad argument type: listp: 5"},
        {"(vl-remove-if-not 'numberp '(1 . 2))", "error: bad argument type: listp: (1 . 2)"},
        {"(vl-remove-if 'undefined-name 5)", "error: no function definition: UNDEFINED-NAME"},
        {"(vl-remove-if 'numberp)", "error: too few arguments"},
        {"(vl-remove-if-not 'numberp nil 1)", "error: too many arguments"},
        {"(vl-remove-if '(lambda (x) (car x)) '(nil 1))", "error: bad argument type: consp: 1"},
        {"(setq l '(1 a)) (vl-remove-if-not 'numberp l) l", "(1 A)"},
    };
    expect_numbers(cases);
}

} // namespace
