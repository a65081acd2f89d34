/*
 * Checks the list built-ins in two ways: as Lisp text whose printed result is compared, and as
 * direct C++ calls on spans of Value arguments. The text tables fix results and error messages
 * and, by way of EQ, whether a result shares cells with its argument. The direct calls cover what
 * text doesn't show, the number of live cells and lists of more than 300,000 items. One split runs
 * through the tables: APPEND, REVERSE and LENGTH reject a dotted or non-list argument, while
 * MEMBER, ASSOC and VL-POSITION just find nothing in it.
 */
#include <gtest/gtest.h>
#include <string>

#include "lisp/lists.hpp"
#include "lisp_eval_fixture.hpp"

namespace {

using namespace zendral_engine::lisp;
using lisp_test::Case;
using lisp_test::eval_text;
using lisp_test::read_ok;

// Each program runs in a fresh drawing environment, so every list function
// comes from the built-in table.
void expect_fresh(std::span<const Case> cases) {
    // Many rows set a or p, so the environment is made inside the loop and a binding can't reach
    // the next row.
    for (const Case& c : cases) {
        Env env = Env::fresh();
        EXPECT_EQ(eval_text(env, c.program), c.expected) << c.program;
    }
}

// The letters between c and r apply from right to left: CADR takes the CDR, then the CAR. On (1 .
// 2) the CDR is the atom 2 and the CAR fails on it, which is why the error shows 2. Nil passes
// through every step as nil, so a short list gives nil and no error. Four letters are the limit,
// so CADDDDR is not defined.
TEST(LispLists, CarCdrPaths) {
    const Case cases[] = {
        {"(car '(1 2 3))", "1"},
        {"(cdr '(1 2 3))", "(2 3)"},
        {"(car nil)", "nil"},
        {"(cdr nil)", "nil"},
        {"(cadddr nil)", "nil"},
        {"(cdr (cons 1 2))", "2"},
        {"(cadr (list 1 2 3))", "2"},
        {"(cddr (list 1))", "nil"},
        {"(caddr (list 1 2))", "nil"},
        {"(caar '((1 2) 3))", "1"},
        {"(cdar '((1 2) 3))", "(2)"},
        {"(caaar '(((1))))", "1"},
        {"(caadr '(0 (1 2)))", "1"},
        {"(cadar '((1 2)))", "2"},
        {"(cdaar '(((1 2))))", "(2)"},
        {"(cdadr '(0 (1 2)))", "(2)"},
        {"(cddar '((1 2 3)))", "(3)"},
        {"(cdddr '(1 2 3 4))", "(4)"},
        {"(cadddr '(1 2 3 4))", "4"},
        {"(cddddr '(1 2 3 4 5))", "(5)"},
        // The error names the atom the path met, not the argument.
        {"(car 5)", "error: bad argument type: consp: 5"},
        {"(cadr (cons 1 2))", "error: bad argument type: consp: 2"},
        {"(caar '(\"s\"))", "error: bad argument type: consp: \"s\""},
        {"(car)", "error: too few arguments"},
        {"(cdr '(1) '(2))", "error: too many arguments"},
        {"(caddddr '(1 2 3 4 5))", "error: no function definition: CADDDDR"},
    };
    expect_fresh(cases);
}

// APPEND checks its last argument as well, so a final 2 is an error and doesn't become a dotted
// tail. SUBST compares the whole value first and then only the top-level items: 2 is replaced in
// (1 2 (2)) but not inside the inner list. It matches as EQUAL does, so (1) also replaces (1.0). A
// dotted pair is replaced only as a whole; in (1 . 2) the 1 stays.
TEST(LispLists, BuildingLists) {
    const Case cases[] = {
        {"(cons 1 2)", "(1 . 2)"},
        {"(cons 1 nil)", "(1)"},
        {"(cons 1 (list 2 3))", "(1 2 3)"},
        {"(cons (list 1) 2)", "((1) . 2)"},
        {"(cons 1)", "error: too few arguments"},
        {"(cons 1 2 3)", "error: too many arguments"},
        {"(list)", "nil"},
        {"(list 1 \"a\" 'b nil)", "(1 \"a\" B nil)"},
        {"(append)", "nil"},
        {"(append nil nil)", "nil"},
        {"(append (list 1) (list 2 3) nil)", "(1 2 3)"},
        {"(append '((1)) '(2))", "((1) 2)"},
        {"(append (list 1) 2)", "error: bad argument type: listp: 2"},
        {"(append (cons 1 2))", "error: bad argument type: listp: (1 . 2)"},
        {"(append 1 (car nil))", "error: bad argument type: listp: 1"},
        {"(reverse nil)", "nil"},
        {"(reverse '(1 (2 3) 4))", "(4 (2 3) 1)"},
        {"(reverse 5)", "error: bad argument type: listp: 5"},
        {"(reverse (cons 1 2))", "error: bad argument type: listp: (1 . 2)"},
        {"(subst 9 2 (list 1 2 (list 2)))", "(1 9 (2))"},
        {"(subst 0 1 (list 1 (list 1) 1))", "(0 (1) 0)"},
        {"(subst 'x '(1) '((1) 2 (1.0)))", "(X 2 X)"},
        {"(subst 9 5 5)", "9"},
        {"(subst 9 5 6)", "6"},
        {"(subst 9 nil nil)", "nil"},
        {"(subst 9 (cons 1 2) (cons 1 2))", "9"},
        {"(subst 9 1 (cons 1 2))", "(1 . 2)"},
        {"(subst 9 1)", "error: too few arguments"},
        {"(vl-remove 1 (list 1 2 1 3))", "(2 3)"},
        {"(vl-remove 1.0 '(1 2))", "(2)"},
        {"(vl-remove 1 '(1 1))", "nil"},
        {"(vl-remove 1 5)", "error: bad argument type: listp: 5"},
        {"(vl-remove 1 '(1 . 2))", "error: bad argument type: listp: (1 . 2)"},
    };
    expect_fresh(cases);
}

// Derived lists are new cells; the argument is never changed and never shared.
TEST(LispLists, DerivedListsDoNotShareTheArgument) {
    const Case cases[] = {
        {"(setq a '(1 2)) (eq (cdr (append '(0) a)) a)", "nil"},
        {"(setq a '(1 2)) (eq (append a) a)", "nil"},
        {"(setq a '(1 2)) (append a '(3)) a", "(1 2)"},
        {"(setq a '(3 2 1)) (reverse a) a", "(3 2 1)"},
        {"(setq a '(1 2)) (eq (subst 9 7 a) a)", "nil"},
        {"(setq a '(1 2)) (list (equal (subst 9 7 a) a) (vl-remove 2 a) a)", "(T (1) (1 2))"},
    };
    expect_fresh(cases);
}

// NTH checks the index before the list: (nth 'a 5) complains about A, while a valid index into 5
// gives nil, as does one that is negative or past the end. LAST returns the last item, not the
// last cell. A dotted tail isn't an item, so 3 is not found in (1 . 3). VL-LIST-LENGTH answers nil
// where LENGTH fails. Searches compare like EQUAL, so 2.0 finds 2, but strings must match in case.
TEST(LispLists, MeasuringAndSearching) {
    const Case cases[] = {
        {"(length nil)", "0"},
        {"(length '(1 (2 3) 4))", "3"},
        {"(length (cons 1 2))", "error: bad argument type: listp: (1 . 2)"},
        {"(length \"abc\")", "error: bad argument type: listp: \"abc\""},
        {"(length)", "error: too few arguments"},
        {"(nth 0 (list 7 8))", "7"},
        {"(nth 1 (list 7 8))", "8"},
        {"(nth 2 (list 7 8))", "nil"},
        {"(nth -1 (list 7))", "nil"},
        {"(nth 0 5)", "nil"},
        {"(nth 1 (cons 7 8))", "nil"},
        {"(nth 0 (cons 7 8))", "7"},
        {"(nth 1.0 (list 7 8))", "error: bad argument type: fixnump: 1.0"},
        {"(nth 'a 5)", "error: bad argument type: fixnump: A"},
        {"(nth 0)", "error: too few arguments"},
        {"(last nil)", "nil"},
        {"(last (list 1 2 3))", "3"},
        {"(last (list (list 1 2)))", "(1 2)"},
        {"(last (cons 1 2))", "error: bad argument type: listp: (1 . 2)"},
        {"(member 2 (list 1 2 3))", "(2 3)"},
        {"(member 2.0 (list 1 2 3))", "(2 3)"},
        {"(member '(1) '(0 (1) 2))", "((1) 2)"},
        {"(member 4 (list 1 2 3))", "nil"},
        {"(member 1 5)", "nil"},
        {"(member 3 (cons 1 3))", "nil"},
        {"(member nil '(1 nil 2))", "(nil 2)"},
        {"(member 1)", "error: too few arguments"},
        {"(assoc 2 (list (cons 1 10) 5 (cons 2 20)))", "(2 . 20)"},
        {"(assoc 1 nil)", "nil"},
        {"(assoc 1 7)", "nil"},
        {"(assoc '(1 2) '(((1 2) . a) (3 . b)))", "((1 2) . A)"},
        {"(assoc \"k\" '((\"K\" . 1) (\"k\" . 2)))", "(\"k\" . 2)"},
        {"(assoc 'x '((y 1) (x 2) (x 3)))", "(X 2)"},
        {"(assoc 1 '((1 . 2)) 3)", "error: too many arguments"},
        {"(vl-position 3 (list 1 2 3))", "2"},
        {"(vl-position 1.0 (list 0 1))", "1"},
        {"(vl-position 9 (list 1 2))", "nil"},
        {"(vl-position 1 7)", "nil"},
        {"(vl-position 2 '(1 . 2))", "nil"},
        {"(vl-list-length (list 1 2))", "2"},
        {"(vl-list-length nil)", "0"},
        {"(vl-list-length (cons 1 2))", "nil"},
        {"(vl-list-length 5)", "nil"},
        {"(vl-list-length \"ab\")", "nil"},
        {"(vl-list-length)", "error: too few arguments"},
    };
    expect_fresh(cases);
}

// Results that are parts of an argument share its cells.
TEST(LispLists, FoundPartsShareTheArgument) {
    const Case cases[] = {
        {"(setq a '(1 2 3)) (eq (member 2 a) (cdr a))", "T"},
        {"(setq p '(2 . 20) a (list '(1 . 10) p)) (eq (assoc 2 a) p)", "T"},
        {"(setq p '(9) a (list 1 p)) (list (eq (nth 1 a) p) (eq (last a) p) (eq (cadr a) p))",
         "(T T T)"},
    };
    expect_fresh(cases);
}

// Nil is both an atom and a list, but not a cell, so ATOM and LISTP answer T and VL-CONSP nil.
// Zero counts as true, so NOT and NULL give nil for it.
TEST(LispLists, Predicates) {
    const Case cases[] = {
        {"(atom nil)", "T"},
        {"(atom 5)", "T"},
        {"(atom \"s\")", "T"},
        {"(atom '(1))", "nil"},
        {"(atom (cons 1 2))", "nil"},
        {"(listp nil)", "T"},
        {"(listp '(1))", "T"},
        {"(listp (cons 1 2))", "T"},
        {"(listp 'a)", "nil"},
        {"(vl-consp nil)", "nil"},
        {"(vl-consp '(1))", "T"},
        {"(vl-consp (cons 1 2))", "T"},
        {"(vl-consp 1)", "nil"},
        {"(null nil)", "T"},
        {"(null 0)", "nil"},
        {"(not nil)", "T"},
        {"(not 0)", "nil"},
        {"(not '(nil))", "nil"},
        {"(atom)", "error: too few arguments"},
        {"(not 1 2)", "error: too many arguments"},
        {"(null 1 2)", "error: too many arguments"},
    };
    expect_fresh(cases);
}

// EQ compares numbers and strings by value and only lists by identity. EQUAL goes into lists, and
// its third argument is a tolerance that counts only when reals are involved: 1.0 and 1.05 match
// within 0.1, but the integers 1 and 2 differ even with 5. A negative tolerance makes 1.0 unequal
// to itself, since a difference of 0 is above -1, while two integers 1 still match. The tolerance
// must be a number, so nil is an error too.
TEST(LispLists, EqAndEqual) {
    const Case cases[] = {
        {"(eq (list 1 2) (list 1 2))", "nil"},
        {"(setq a (list 1 2)) (eq a a)", "T"},
        {"(eq 1 1.0)", "T"},
        {"(eq \"ab\" \"ab\")", "T"},
        {"(eq 'a 'A)", "T"},
        {"(eq 'a \"A\")", "nil"},
        {"(eq nil nil)", "T"},
        {"(eq 1)", "error: too few arguments"},
        {"(eq 1 1 1)", "error: too many arguments"},
        {"(equal (list 1 2.0) (list 1.0 2))", "T"},
        {"(equal '(1 (2 \"x\") . 3) '(1 (2 \"x\") . 3))", "T"},
        {"(equal '(1 2) '(1 2 3))", "nil"},
        {"(equal \"a\" 'a)", "nil"},
        {"(equal 1.0 1.05 0.1)", "T"},
        {"(equal 1.0 1.05)", "nil"},
        {"(equal '(1.0 2.0) '(1.05 2.05) 0.1)", "T"},
        {"(equal 1.0 1.5 1)", "T"},
        {"(equal 1 2 5)", "nil"},
        {"(equal 1 1 -1)", "T"},
        {"(equal 1.0 1.0 -1)", "nil"},
        {"(equal 1 1 \"z\")", "error: bad argument type: numberp: \"z\""},
        {"(equal 1 1 nil)", "error: bad argument type: numberp: nil"},
        {"(equal 1)", "error: too few arguments"},
        {"(equal 1 1 1 1)", "error: too many arguments"},
        {"(setq a (list 1 2)) (list (eq a (cons 1 (cdr a))) (equal a (cons 1 (cdr a))))",
         "(nil T)"},
    };
    expect_fresh(cases);
}

// Every new cell counts as live while it is reachable and no longer once it
// is dropped; parts shared with the argument make no cells.
TEST(LispLists, NewCellsAreCounted) {
    const Value input = read_ok("(1 2 3 4)");
    const Value args[] = {Value::integer(9), input};
    // Taken after the input list exists, so its four cells are part of the baseline.
    const std::uint64_t before = live_cells();
    {
        // The span starts at the second entry, so APPEND gets the list as its only argument and
        // has to copy its four items into four new cells.
        auto appended = append(std::span(args + 1, 1));
        ASSERT_TRUE(appended.ok());
        EXPECT_EQ(live_cells(), before + 4);
        // Here both entries are passed: 9 is searched in (1 2 3 4), isn't found, and the nil
        // result adds no cell to the count.
        auto tail = member(std::span(args, 2));
        EXPECT_EQ(live_cells(), before + 4);
        ASSERT_TRUE(tail.ok());
        EXPECT_TRUE(tail->is_nil());
    }
    // The copy went away with the end of the block, so the count must be back at the baseline; a
    // higher number would mean cells that are never released.
    EXPECT_EQ(live_cells(), before);
}

// A long list is walked in a loop, not by recursion.
TEST(LispLists, LongListsAreWalkedIteratively) {
    std::vector<Value> items(300'000, Value::integer(1));
    // The single 2 stands at the very end, so finding it forces a walk over all 300,000 ones
    // before it; its zero-based position is 300,000 and the length one more.
    items.push_back(Value::integer(2));
    const Value list = Value::list(std::move(items));
    const Value probe[] = {Value::integer(2), list};
    auto found = vl_position(probe);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->get<Int>()->value, 300'000);
    // From here on the first entry of probe is skipped, because REVERSE and LENGTH take only the
    // list.
    auto reversed = reverse(std::span(probe + 1, 1));
    ASSERT_TRUE(reversed.ok());
    // The last item must now be first; one look at the front is enough to show that the whole list
    // was turned round.
    EXPECT_EQ(reversed->car().get<Int>()->value, 2);
    auto count = length(std::span(probe + 1, 1));
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(count->get<Int>()->value, 300'001);
}

} // namespace
